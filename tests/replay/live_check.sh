#!/usr/bin/env bash
# Records the fixture sessions afresh in tmux with this build, replays each recording on
# the emulated machine, and compares the replayed last screen with tmux's capture of the
# live session; under the build that recorded, every frame is checked on the way.
# Usage: live_check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
command -v tmux > /dev/null || { echo "tmux is not installed: nothing to check"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$source_dir/tests/replay/record_fixtures.sh" "$build" "$out" > /dev/null
failed=0
for name in upcase fields fields_done mouse drag killed; do
  program=fields
  [ "$name" = upcase ] && program=upcase
  run=$(mktemp -d "$out/run.XXXXXX")
  cp "$source_dir/tests/replay/upcase_input.txt" "$run/in.txt"
  status=0
  (cd "$run" && CASEMENT_REPLAY="$out/$name.cast" CASEMENT_REPLAY_OUT="$run/last" \
     "$build/$program" < /dev/null > /dev/null 2> "$run/err") || status=$?
  if [ "$status" -eq 3 ] || grep -q departs "$run/err"; then
    echo "FAILED: $name departs from its recording:"; cat "$run/err"; failed=1; continue
  fi
  sed -n '2,$p' "$run/last.txt" | sed '/^attributes$/,$d' | sed -E 's/^ ?[0-9]+\|//; s/\|$//; s/ +$//' > "$run/rows"
  sed -E 's/ +$//' "$out/$name.screen" > "$run/capture"
  if ! diff -u "$run/capture" "$run/rows"; then
    echo "FAILED: $name replays to another screen than tmux showed"; failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "live sessions: each replays to the screen tmux showed"
exit "$failed"

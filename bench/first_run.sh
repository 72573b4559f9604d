#!/usr/bin/env bash
# The first run: a fresh clone of REPO, then `make run JOBS=<jobs>` in a tmux pane of
# 80 x 25 on a private socket, timed from the start of make to the dialog's first prompt
# on the pane (polled every 0.1 s). Also the build alone (make run's configure step, then
# its build of the converter, make converter) in another fresh clone, wall, user and
# system time.
#
#   bench/first_run.sh [REPO] [--jobs 4] [--cpus 0-3] [--runs 1]
#
# --cpus runs make (and the configure and build steps) on those processors only
# (taskset -c), so that a figure taken on a shared machine is one of that many cores.
# Each run prints one line; with --runs N the medians follow. The clones, the tmux
# server and its socket are removed at the end, also after a failure or an interrupt.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=4
cpus=
runs=1
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -*) echo "first_run.sh: unknown option $1" >&2; exit 2 ;;
    *) repo=$1; shift ;;
  esac
done

scratch=$(mktemp -d /tmp/casement-first-run.XXXXXX)
sock=casement-first-run-$$
cleanup() {
  tmux -L "$sock" kill-server 2> /dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

pin=()
if [ -n "$cpus" ]; then pin=(taskset -c "$cpus"); fi
now() { date +%s.%N; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for ((i = 1; i <= runs; i++)); do
  # The dialog: make run in the pane, the prompt looked for on the pane's screen.
  rm -rf "$scratch/dialog"
  git clone -q "$repo" "$scratch/dialog"
  start=$(now)
  tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$scratch/dialog" \
    "${pin[*]} make run JOBS=$jobs > /dev/null 2> $scratch/make.err && sleep 600"
  until tmux -L "$sock" capture-pane -p 2> /dev/null | grep -q 'Enter full name and path of input file'; do
    if ! tmux -L "$sock" has-session 2> /dev/null; then
      echo "first_run.sh: make run ended without the dialog:" >&2; cat "$scratch/make.err" >&2; exit 1
    fi
    if [ "$(echo "$(now) - $start > 300" | bc)" = 1 ]; then echo "first_run.sh: no dialog in 300 s" >&2; exit 1; fi
    sleep 0.1
  done
  dialog=$(echo "$(now) - $start" | bc)
  tmux -L "$sock" kill-server

  # The build alone, in a second fresh clone: make run's configure step, then its build
  # (make converter); a tree from before make converter, the same by hand in build/.
  rm -rf "$scratch/build"
  git clone -q "$repo" "$scratch/build"
  src=$scratch/build
  if grep -q '^converter:' "$src/Makefile"; then
    configure_step=(make -C "$src" -s build-run/build.ninja)
    build_step=(make -C "$src" -s converter JOBS="$jobs")
  else
    configure_step=(cmake -S "$src" -B "$src/build" -G Ninja)
    build_step=(cmake --build "$src/build" -j "$jobs" --target upcase)
  fi
  configure=$( { /usr/bin/time -f '%e' "${pin[@]}" "${configure_step[@]}" > /dev/null; } 2>&1)
  build=$( { /usr/bin/time -f '%e %U %S' "${pin[@]}" "${build_step[@]}" > /dev/null; } 2>&1)
  read -r wall user sys <<< "$build"
  echo "run $i: dialog ${dialog} s; configure ${configure} s; build ${wall} s wall, ${user} s user, ${sys} s sys;" \
    "load average $(cut -d' ' -f1 /proc/loadavg)"
  echo "$dialog $configure $wall $user $sys" >> "$scratch/figures"
done

if [ "$runs" -gt 1 ]; then
  for column in 1 2 3 4 5; do m[$column]=$(cut -d' ' -f$column "$scratch/figures" | median); done
  echo "median of $runs: dialog ${m[1]} s; configure ${m[2]} s; build ${m[3]} s wall, ${m[4]} s user, ${m[5]} s sys"
fi

#!/usr/bin/env bash
# Records the replay fixtures of tests/replay/ from real sessions in tmux: each program
# runs in an 80x25 pane with CASEMENT_RECORD set, keys are typed with send-keys, and the
# pane's text at the end of the session is kept beside the recording (NAME.screen).
# The suite replays each recording and compares its last screen with that capture.
#
#   tests/replay/record_fixtures.sh BUILD_DIR [OUT_DIR]   (after changing what a fixture shows)
#
# OUT_DIR, by default this folder, is where the recordings and captures go.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
here=$(cd "${2:-$source_dir}" && pwd)
# A server of its own for each session, so that a new session never meets a server
# that is still going away.
socket=""
sockets=()
work=$(mktemp -d)
cleanup() {
  for s in "${sockets[@]}"; do
    tmux -L "$s" kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$s"
  done
  rm -rf "$work"
}
trap cleanup EXIT

t() { tmux -L "$socket" "$@"; }
keys() { t send-keys -t s "$@"; sleep 0.15; }
text() { t send-keys -t s -l "$1"; sleep 0.25; }

# start NAME COMMAND: the program in a fresh pane, recording to NAME.cast.
start() {
  local name=$1
  shift
  rm -f "$here/$name.cast"
  socket="casement-fixtures-$$-$name"
  sockets+=("$socket")
  t -f /dev/null new-session -d -s s -x 80 -y 25 \
    "cd $work && env -u COLORTERM -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 TERM=tmux-256color \
     CASEMENT_RECORD=$here/$name.cast $*; sleep 600"
  t set-option -t s status off
  sleep 0.6
}

# settle FILE: the pane's text once it has stopped changing (a loaded machine may draw
# late), at most about ten seconds.
settle() {
  t capture-pane -t s -p > "$1"
  for _ in $(seq 50); do
    sleep 0.2
    t capture-pane -t s -p > "$work/again"
    cmp -s "$work/again" "$1" && break
    mv "$work/again" "$1"
  done
}

# finish NAME: the pane as it stands is the screen the session ended on.
finish() {
  sleep 0.3
  settle "$here/$1.screen"
  t kill-server 2>/dev/null || true
}

# The converter end to end on a small file with a line longer than the window.
cp "$source_dir/upcase_input.txt" "$work/in.txt"
start upcase "$build/upcase"
text in.txt
keys Enter
text out.txt
keys Enter
finish upcase

# The fields example's first three fields: a name, a number typed over, a real.
fill_in() {
  text Ada
  keys Enter
  text 42
  keys Enter
  text 7.5
  keys Enter
}

# The fields example: the three fields, then a colour from the pick list.
start fields "$build/fields"
fill_in
keys End
keys End
keys Home
keys End
keys Enter
sleep 0.3
finish fields

# The same form to its end: a key after the values shown ends the program, whose last
# screen the recording then holds (casement-replay's generated test compares with it).
start fields_done "$build/fields"
fill_in
keys End
keys Enter
sleep 0.3
keys x
finish fields_done

# The mouse: a click on the price field (screen row 9, column 24) moves the form there.
start mouse "$build/fields"
text Zed
t send-keys -t s -H 1b 5b 3c 30 3b 32 35 3b 31 30 4d  # press: CSI < 0;25;10 M
t send-keys -t s -H 1b 5b 3c 30 3b 32 35 3b 31 30 6d  # release
sleep 0.3
text 7
keys Enter
sleep 0.3
finish mouse

# F2 moves and resizes the fields window, then the form is left with Esc.
start drag "$build/fields"
keys F2
keys Right
keys Right
keys Down
keys End
keys Left
keys Up
keys Enter
text Bo
keys Escape
sleep 0.3
finish drag

# A program killed in the middle of its form: the recording ends at the kill.
start killed "$build/fields"
text Grace
keys Enter
text 9
settle "$here/killed.screen"
pkill_target=$(t list-panes -t s -F '#{pane_pid}')
# The pane runs a shell whose child is the program: kill the program alone.
program=$(ps -o pid= --ppid "$pkill_target" | head -n 1 | tr -d ' ')
kill -KILL "$program"
sleep 0.3
t kill-server 2>/dev/null || true
echo "recorded: upcase fields fields_done mouse drag killed in $here"

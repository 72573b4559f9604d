#!/usr/bin/env bash
# Every cpp block of docs/guide-modern.md is a whole program that builds with every
# warning an error; the greeting test runs and passes; and the form in the classic and
# in the modern style, run on the in-memory PC with the same keys, leave the same
# screen and store the same values.
# Usage: guide_snippets.sh <source dir> <build dir> <C++ compiler> [<compile flags> <link flags>]
set -euo pipefail
source_dir=$1 build_dir=$2 cxx=$3
cxxflags=${4:-} ldflags=${5:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/casement-guide.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

awk -v dir="$scratch" '/^```cpp$/ { n++; file = sprintf("%s/block%d.cpp", dir, n); next }
     /^```$/ { file = ""; next }
     file != "" { print > file }' "$source_dir/docs/guide-modern.md"
ls "$scratch"/block*.cpp > /dev/null 2>&1 || fail "no cpp block in docs/guide-modern.md"

libs=("$build_dir/libcasement-modern.a" "$build_dir/libcasement.a" -ltinfo)
build() {  # $1: source, $2: program
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Wconversion -Werror -I "$source_dir/include" $cxxflags "$1" \
    "${libs[@]}" $ldflags -o "$2" 2> "$scratch/log" || { cat "$scratch/log"; fail "$1 does not build"; }
}
for block in "$scratch"/block*.cpp; do build "$block" "${block%.cpp}"; done

# The headless test of the guide passes.
greeting=$(grep -l '^// greeting_test.cpp' "$scratch"/block*.cpp) || fail "no greeting test in the guide"
"${greeting%.cpp}" || fail "the guide's greeting test failed with status $?"

# The two order programs, their main renamed (and given the return a function needs),
# called by a driver that installs the in-memory PC with the same keys and prints the
# screen they leave.
cat > "$scratch/driver.cpp" <<'DRIVER'
#include <cstdio>
#include "casement/keycodes.h"
#include "casement/testing.h"
#include <string>
int order_program();
namespace {
// Takes the screen as the program reads its last key: the values shown.
struct Host : casement::testing::ScriptedHost {
  casement::pc::Machine* m = nullptr;
  std::string shot;
  casement::KeyCode key_read() override {
    if (keys.size() == 1) shot = casement::testing::screenshot_text(casement::testing::screenshot(*m));
    return ScriptedHost::key_read();
  }
};
}  // namespace
int main() {
  Host host;
  host.type("Ann\r42\r");
  host.press(casement::keycode::end);
  host.press(casement::keycode::enter);
  host.press('x');
  host.m = &casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
  order_program();
  std::fputs(host.shot.c_str(), stdout);
  std::printf("keys left %zu, empty reads %d\n", host.keys.size(), host.exhausted_reads);
  return 0;
}
DRIVER
run_headless() {  # $1: the block, $2: the name of the program built
  sed -e 's/^int main() {$/int order_program() {/' -e '$ s/^}$/  return 0;\n}/' "$1" > "$scratch/$2.cpp"
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 -I "$source_dir/include" $cxxflags "$scratch/$2.cpp" "$scratch/driver.cpp" "${libs[@]}" \
    $ldflags -o "$scratch/$2" 2> "$scratch/log" || { cat "$scratch/log"; fail "$2 with the driver does not build"; }
  "$scratch/$2" > "$scratch/$2.txt" || fail "$2 exited with status $?"
}
classic=$(grep -l 'in the classic style' "$scratch"/block*.cpp) || fail "no classic order program in the guide"
modern=$(grep -l 'in the modern style' "$scratch"/block*.cpp) || fail "no modern order program in the guide"
run_headless "$classic" classic
run_headless "$modern" modern
grep -q 'Ann, 42 Green' "$scratch/modern.txt" || { cat "$scratch/modern.txt"; fail "the modern form stored other values"; }
diff -u "$scratch/classic.txt" "$scratch/modern.txt" || fail "the two styles leave different screens"
echo "the guide's programs build; both styles of the form leave the same screen"

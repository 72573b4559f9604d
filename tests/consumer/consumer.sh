#!/usr/bin/env bash
# An outside project uses casement four ways and runs the README's first program on
# the in-memory machine each time: installed and found with find_package, installed
# and found with pkg-config, added with add_subdirectory where GoogleTest and Google
# Benchmark cannot be found, and taken in with the README's FetchContent lines, pointed
# at this source tree. Everything happens in one scratch directory that
# is removed at the end. The find_package build also runs the headless test that the
# README shows under "Using the library", and both installed builds build a program of
# the modern face (casement/modern.h) with every warning an error.
# Usage: consumer.sh <source dir> <build dir> <C++ compiler> <CMake generator> [<compile flags> <link flags>]
# The flags are those of the build under test (the sanitizers in a sanitizer build),
# which the outside projects need to link its library; its warning options (-W...) stay
# with it. The builds run CMAKE_BUILD_PARALLEL_LEVEL jobs (make test sets it from JOBS),
# every processor when it is unset.
set -euo pipefail
source_dir=$1 build_dir=$2 cxx=$3 generator=$4
flags=()
for flag in ${5:-}; do [[ $flag == -W* ]] || flags+=("$flag"); done
export CXXFLAGS="${flags[*]}" LDFLAGS="${6:-}"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2> /dev/null || echo 2)}
here="$source_dir/tests/consumer"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/casement-consumer.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The program exactly as the README shows it: the cpp block of "Your first program".
awk '/^## Your first program/ { inside = 1; next }
     inside && /^## / { exit }
     inside && /^```cpp$/ { code = 1; next }
     code && /^```$/ { exit }
     code { print }' "$source_dir/README.md" > "$scratch/first.cpp"
[ -s "$scratch/first.cpp" ] || fail "no cpp block under '## Your first program' in README.md"
# The headless test of "Using the library", as the README shows it too.
awk '/^## Using the library/ { inside = 1; next }
     inside && /^## / { exit }
     inside && /^```cpp$/ { code = 1; next }
     code && /^```$/ { exit }
     code { print }' "$source_dir/README.md" > "$scratch/screens.cpp"
[ -s "$scratch/screens.cpp" ] || fail "no cpp block under '## Using the library' in README.md"
cp "$here/headless.cpp" "$here/modern.cpp" "$scratch/"

check_screen() {  # $1: the headless program
  "$1" > "$scratch/screen.txt" || fail "$1 exited with status $?"
  diff -u "$here/expected_screen.txt" "$scratch/screen.txt" || fail "$1 drew another screen"
}

cmake --install "$build_dir" --prefix "$scratch/prefix" > /dev/null

# 1. find_package, with the README's CMake lines.
mkdir "$scratch/with_cmake"
{
  echo 'cmake_minimum_required(VERSION 3.25)'
  echo 'project(first LANGUAGES CXX)'
  awk '/^## Your first program/ { inside = 1; next }
       inside && /^## / { exit }
       inside && /^```cmake$/ { code = 1; next }
       code && /^```$/ { exit }
       code { print }' "$source_dir/README.md"
  echo 'add_executable(first_headless headless.cpp)'
  echo 'target_link_libraries(first_headless PRIVATE casement::casement)'
  echo 'add_executable(screens screens.cpp)'
  echo 'target_link_libraries(screens PRIVATE casement::casement)'
  echo 'add_executable(modern modern.cpp)'
  echo 'target_link_libraries(modern PRIVATE casement::modern)'
  echo 'target_compile_options(modern PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Werror)'
} > "$scratch/with_cmake/CMakeLists.txt"
grep -q 'find_package(casement' "$scratch/with_cmake/CMakeLists.txt" || fail "no cmake block in the README section"
cp "$scratch/first.cpp" "$scratch/headless.cpp" "$scratch/screens.cpp" "$scratch/modern.cpp" "$scratch/with_cmake/"
cmake -S "$scratch/with_cmake" -B "$scratch/with_cmake/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" > "$scratch/log" 2>&1 || { cat "$scratch/log"; fail "configure with find_package"; }
cmake --build "$scratch/with_cmake/build" -j "$jobs" > "$scratch/log" 2>&1 || { cat "$scratch/log"; fail "build with find_package"; }
check_screen "$scratch/with_cmake/build/first_headless"
"$scratch/with_cmake/build/screens" > "$scratch/screens.txt" || fail "the README's headless test failed (status $?)"
grep -q 'Hello\.' "$scratch/screens.txt" || fail "the README's headless test printed no screen"
# The modern face, warnings as errors, linked through casement::modern.
check_modern() {  # $1: the program
  local out
  out=$("$1") || fail "$1 exited with status $?"
  [ "$out" = "Ann 42 Green Enter" ] || fail "$1 stored: $out"
}
check_modern "$scratch/with_cmake/build/modern"
# Without a terminal its session cannot start: an error result, said, and no end of the
# program by a terminal error.
status=0
setsid -w "$scratch/with_cmake/build/modern" --terminal < /dev/null > "$scratch/out" 2> /dev/null || status=$?
[ "$status" -eq 1 ] || fail "modern without a terminal: status $status, not 1"
grep -q '^no terminal to run on: ' "$scratch/out" || fail "modern without a terminal printed: $(cat "$scratch/out")"

# The real program, with no terminal to run on: it says so and fails.
status=0
setsid -w "$scratch/with_cmake/build/first" < /dev/null > "$scratch/out" 2> /dev/null || status=$?
[ "$status" -eq 1 ] || fail "first without a terminal: status $status, not 1"
grep -q 'TERMINAL ERROR: Unknown Video Adapter Card\.' "$scratch/out" || fail "first without a terminal printed: $(cat "$scratch/out")"

# The real program on a terminal: tmux runs it at 80 x 25 on a socket in the scratch
# directory; it shows its window without being told where to draw, and a key ends it.
if command -v tmux > /dev/null; then
  tm() { env -u TMUX tmux -S "$scratch/tmux.sock" -f /dev/null "$@"; }
  tm2() { env -u TMUX tmux -S "$scratch/tmux2.sock" -f /dev/null "$@"; }
  trap 'tm kill-server 2> /dev/null || true; tm2 kill-server 2> /dev/null || true; rm -rf "$scratch"' EXIT
  tm new-session -d -x 80 -y 25 "env -u COLORTERM -u LC_ALL -u LC_CTYPE TERM=tmux-256color LANG=C.UTF-8 \
    sh -c '\"$scratch/with_cmake/build/first\"; echo \$? > \"$scratch/first.status\"; exec sleep 60'"
  wait_until() { for _ in $(seq 500); do eval "$1" && return 0; sleep 0.02; done; return 1; }
  wait_until 'grep -q "Hello from casement\." <<< "$(tm capture-pane -p)"' || fail "first on tmux: $(tm capture-pane -p)"
  grep -q '╔═*═ First ═*╗' <<< "$(tm capture-pane -p)" || fail "first on tmux has no titled border: $(tm capture-pane -p)"
  tm send-keys x
  wait_until '[ -s "$scratch/first.status" ]' || fail "first on tmux did not end after a key"
  [ "$(cat "$scratch/first.status")" = 0 ] || fail "first on tmux: status $(cat "$scratch/first.status")"
  tm kill-server
  # The modern program's form typed into on the terminal, on a server of its own: one
  # just told to end may still hold the first socket, and a new session there is lost.
  tm2 new-session -d -x 80 -y 25 "env -u COLORTERM -u LC_ALL -u LC_CTYPE TERM=tmux-256color LANG=C.UTF-8 \
    sh -c '\"$scratch/with_cmake/build/modern\" --terminal; echo \$? > \"$scratch/modern.status\"; exec sleep 60'"
  wait_until 'grep -q "Order" <<< "$(tm2 capture-pane -p)"' || fail "modern on tmux: $(tm2 capture-pane -p)"
  tm2 send-keys Ann Enter 42 Enter
  wait_until 'grep -q "Green" <<< "$(tm2 capture-pane -p)"' || fail "modern on tmux shows no pick list: $(tm2 capture-pane -p)"
  tm2 send-keys End Enter
  wait_until 'grep -q "Stored: Ann 42 Green Enter" <<< "$(tm2 capture-pane -p)"' ||
    fail "modern on tmux stored: $(tm2 capture-pane -p)"
  tm2 send-keys x
  wait_until '[ -s "$scratch/modern.status" ]' || fail "modern on tmux did not end after a key"
  [ "$(cat "$scratch/modern.status")" = 0 ] || fail "modern on tmux: status $(cat "$scratch/modern.status")"
  tm2 kill-server
fi

# 2. pkg-config, with the README's command line (its c++ the compiler under test).
mkdir "$scratch/with_pkgconfig"
cd "$scratch/with_pkgconfig"
cp "$scratch/first.cpp" "$scratch/headless.cpp" .
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
command=$(grep -m1 '^c++ .*pkg-config' "$source_dir/README.md") || fail "no pkg-config command in the README"
eval "${command/#c++/\"\$cxx\"} $CXXFLAGS $LDFLAGS" || fail "README command: $command"
"$cxx" -std=c++20 headless.cpp $(pkg-config --cflags --libs casement) $CXXFLAGS $LDFLAGS -o first_headless ||
  fail "pkg-config build"
check_screen ./first_headless
cp "$scratch/modern.cpp" .
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Wconversion -Werror modern.cpp $(pkg-config --cflags --libs casement-modern) \
  $CXXFLAGS $LDFLAGS -o modern || fail "pkg-config build of the modern face"
check_modern ./modern

# 3. add_subdirectory from a project that has neither GoogleTest nor Google Benchmark.
mkdir "$scratch/embedded"
cp "$scratch/first.cpp" "$scratch/headless.cpp" "$scratch/embedded/"
cat > "$scratch/embedded/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(embedded LANGUAGES CXX)
add_subdirectory("$source_dir" casement)
add_executable(first_headless headless.cpp)
target_link_libraries(first_headless PRIVATE casement::casement)
CMAKE
cmake -S "$scratch/embedded" -B "$scratch/embedded/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > "$scratch/log" 2>&1 || { cat "$scratch/log"; fail "configure with add_subdirectory"; }
cmake --build "$scratch/embedded/build" -j "$jobs" --target first_headless > "$scratch/log" 2>&1 ||
  { cat "$scratch/log"; fail "build with add_subdirectory"; }
check_screen "$scratch/embedded/build/first_headless"
grep -q 'casement_tests' <<< "$(cmake --build "$scratch/embedded/build" --target help)" && fail "a subproject built its tests"
# casement's warning flags stay on casement's own targets. (Here-strings, not pipes into
# grep -q: under pipefail a producer cut off by grep's early exit fails the pipeline.)
commands=$(grep '"command"' "$scratch/embedded/build/compile_commands.json")
grep 'headless\.cpp' <<< "$commands" | grep -q -- '-Wpedantic' &&
  fail "casement's warning flags reached the outside project"
own=$(grep -E -- "-o [^ ]*casement_(core|display|windows|text|keyboard|forms|terminal|testing)\.dir/" <<< "$commands") ||
  fail "no compile command of casement's own sources"
grep -v -q -- '-Wpedantic' <<< "$own" && fail "some of casement's own sources are not compiled with its warning flags"
# 4. FetchContent, with the README's lines; FETCHCONTENT_SOURCE_DIR_CASEMENT makes it take
# this source tree instead of fetching the repository the lines name.
mkdir "$scratch/fetched"
cp "$scratch/first.cpp" "$scratch/headless.cpp" "$scratch/fetched/"
{
  echo 'cmake_minimum_required(VERSION 3.25)'
  echo 'project(fetched LANGUAGES CXX)'
  echo 'add_executable(first first.cpp)'
  awk '/^## Installation/ { inside = 1; next }
       inside && /^## / { exit }
       inside && /^```cmake$/ { code = 1; next }
       code && /^```$/ { exit }
       code { print }' "$source_dir/README.md"
  echo 'add_executable(first_headless headless.cpp)'
  echo 'target_link_libraries(first_headless PRIVATE casement::casement)'
} > "$scratch/fetched/CMakeLists.txt"
grep -q 'FetchContent_MakeAvailable(casement)' "$scratch/fetched/CMakeLists.txt" ||
  fail "no FetchContent block under '## Installation' in README.md"
cmake -S "$scratch/fetched" -B "$scratch/fetched/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DFETCHCONTENT_SOURCE_DIR_CASEMENT="$source_dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  > "$scratch/log" 2>&1 || { cat "$scratch/log"; fail "configure with FetchContent"; }
cmake --build "$scratch/fetched/build" -j "$jobs" --target first first_headless > "$scratch/log" 2>&1 ||
  { cat "$scratch/log"; fail "build with FetchContent"; }
check_screen "$scratch/fetched/build/first_headless"

# 5. A recorded session turned into a test by the installed casement-replay: the fields
# example's session to its end, its keys and screens checked in a GoogleTest of the
# outside project's own (this suite's build has GoogleTest, so the outside project has it too).
{
  mkdir "$scratch/recorded"
  [ -x "$scratch/prefix/bin/casement-replay" ] || fail "casement-replay is not installed with the library"
  "$scratch/prefix/bin/casement-replay" gtest "$source_dir/tests/replay/fields_done.cast" \
    --call 'casement::examples::fields_example()' --include fields.h --name FieldsToTheEnd \
    > "$scratch/recorded/recorded_test.cpp" || fail "casement-replay gtest"
  cp "$source_dir/examples/fields.h" "$scratch/recorded/"
  cat > "$scratch/recorded/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(recorded LANGUAGES CXX)
find_package(casement REQUIRED)
find_package(GTest REQUIRED)
add_executable(recorded_test recorded_test.cpp)
target_link_libraries(recorded_test PRIVATE casement::casement GTest::gtest_main)
CMAKE
  cmake -S "$scratch/recorded" -B "$scratch/recorded/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$scratch/prefix" > "$scratch/log" 2>&1 || { cat "$scratch/log"; fail "configure the recorded test"; }
  cmake --build "$scratch/recorded/build" > "$scratch/log" 2>&1 || { cat "$scratch/log"; fail "build the recorded test"; }
  "$scratch/recorded/build/recorded_test" > "$scratch/log" 2>&1 || { cat "$scratch/log"; fail "the recorded test failed"; }
  grep -q 'PASSED.*1 test' "$scratch/log" || { cat "$scratch/log"; fail "the recorded test ran no test"; }
}
echo "consumer: find_package, pkg-config, add_subdirectory and FetchContent all drew the first program's window"

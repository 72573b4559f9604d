#!/usr/bin/env bash
# Counts, at run time, the folder changes of a key typed into the converter's dialog and
# of a block of converted bytes (CONTRIBUTING.md, "Counting folder changes"). Builds the
# converter with GCC's -finstrument-functions and the recorder of tools/folder_trace/ in
# its own folder (BUILD, default build-trace), runs it on a pseudo-terminal and prints
# the counts and one path of each kind.
# Usage: tools/folder_trace.sh [--bytes N] [--keep FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-trace}
JOBS=${JOBS:-6}
mkdir -p "$BUILD"
recorder=$(realpath "$BUILD")/folder_trace_recorder.o
cc -O2 -Wall -Wextra -c tools/folder_trace/recorder.c -o "$recorder"
if [[ ! -f $BUILD/build.ninja ]]; then
  # Code of the C++ library is left uninstrumented (the walk skips it in any case);
  # identical functions stay apart (no -fipa-icf), so that each address is one function.
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS="-finstrument-functions -finstrument-functions-exclude-file-list=/usr/include -fno-ipa-icf" \
    -DCMAKE_EXE_LINKER_FLAGS="$recorder -ldl" \
    -DCASEMENT_BUILD_TESTS=OFF -DCASEMENT_BUILD_EXAMPLES=OFF -DCASEMENT_BUILD_BENCHMARKS=OFF \
    -DCASEMENT_CHECK_LAYERS=OFF > /dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target upcase > /dev/null
python3 tools/folder_trace/folder_trace.py "$BUILD/upcase" --root . "$@"

#!/usr/bin/env bash
# window_copy.cpp must build when it moves a Window and fail to build, on the deleted
# copy constructor, when it copies one.
# Usage: check.sh <source dir> <C++ compiler>
set -uo pipefail
source_dir=$1 cxx=$2
snippet="$source_dir/tests/modern/compile_fail/window_copy.cpp"
log=$(mktemp "${TMPDIR:-/tmp}/casement-copy.XXXXXX")
trap 'rm -f "$log"' EXIT
compile() { "$cxx" -std=c++20 -fsyntax-only -I "$source_dir/include" "$@" "$snippet" > "$log" 2>&1; }

compile || { cat "$log"; echo "FAILED: the snippet does not build even when it moves the Window"; exit 1; }
if compile -DCOPY; then
  echo "FAILED: a Window was copied"
  exit 1
fi
grep -q 'deleted' "$log" ||
  { cat "$log"; echo "FAILED: the copy failed for another reason than the deleted copy"; exit 1; }
echo "a Window moves and cannot be copied"

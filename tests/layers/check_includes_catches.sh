#!/usr/bin/env bash
# The include check on a copy of the sources: the tree as it is passes, and each
# include against the layer order, added to one file, fails it with a message that
# names the file.
# Usage: check_includes_catches.sh <source dir>
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/casement-includes.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
check="$source_dir/tests/layers/check_includes.sh"

copy() {
  rm -rf "$scratch/tree"
  mkdir "$scratch/tree"
  (cd "$source_dir" && cp -r include app core display terminal testing windows text keyboard forms modern "$scratch/tree/")
}

copy
bash "$check" "$scratch/tree" > "$scratch/out" || { cat "$scratch/out"; echo "FAILED: the tree as it is"; exit 1; }

failures=0
# file | the include added to it
while IFS='|' read -r file line; do
  copy
  printf '%s\n' "$line" >> "$scratch/tree/$file"
  if bash "$check" "$scratch/tree" > "$scratch/out"; then
    echo "FAILED: $file with $line passed the check"
    failures=$((failures + 1))
  elif ! grep -q "^$file " "$scratch/out"; then
    echo "FAILED: $file with $line: the message does not name the file:"
    cat "$scratch/out"
    failures=$((failures + 1))
  fi
done <<'CASES'
display/transfer.cpp|#include "windows/row_refresh.h"
windows/open.cpp|#include "casement/text.h"
windows/open.cpp|#include "text/internal.h"
terminal/render.cpp|#include "windows/row_refresh.h"
display/pc.cpp|#include "terminal/cp437.h"
display/pc.cpp|#include "casement/testing.h"
text/write.cpp|#include "testing/scripted_host.h"
forms/form.cpp|#include "casement/upcase.h"
core/memory.cpp|#include "tests/fixture.h"
include/casement/core.h|#include "core/cells.h"
app/upcase.cpp|#include "text/internal.h"
forms/form.cpp|#include "casement/modern.h"
forms/form.cpp|#include "modern/internal.h"
include/casement/modern/form.h|#include "modern/internal.h"
CASES
[ "$failures" -eq 0 ] || exit 1
echo "the include check passes the tree and fails each include against the layer order"

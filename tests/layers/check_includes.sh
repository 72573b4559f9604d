#!/usr/bin/env bash
# Every layer includes only the public headers of its own layer and of the layers below
# it, and so does every public header. (The link of casement_layer_<layer> catches the
# calls; this catches the rest: types, constants and inline code.)
# Usage: check_includes.sh <source dir>
set -euo pipefail
cd "$1"

# The layer of each public header; casement.h (everything) and upcase.h (the converter)
# belong to no layer and no layer may include them. The headers under modern/ are the
# modern face's, the top layer.
declare -A layer_of=(
  [types.h]=core [keycodes.h]=core [core.h]=core [filestream.h]=core
  [pc.h]=display [display.h]=display [schemes.h]=display [testing.h]=display
  [terminal.h]=terminal
  [windows.h]=windows [keytable.h]=windows
  [text.h]=text
  [keyboard.h]=keyboard
  [forms.h]=forms
  [modern.h]=modern
)
# What each layer may include: itself and the layers below it.
declare -A allowed=(
  [core]="core"
  [display]="core display"
  [terminal]="core display terminal"
  [windows]="core display windows"
  [text]="core display windows text"
  [keyboard]="core display windows text keyboard"
  [forms]="core display windows text keyboard forms"
  [modern]="core display terminal windows text keyboard forms modern"
)

failures=0
check() {  # $1: file, $2: its layer
  local header target
  while read -r header; do
    target=${layer_of[$header]:-}
    [[ $header == modern/* ]] && target=modern  # the modern face's own headers
    if [ -z "$target" ]; then
      echo "$1 ($2) includes casement/$header, which belongs to no layer"
      failures=$((failures + 1))
    elif [[ " ${allowed[$2]} " != *" $target "* ]]; then
      echo "$1 ($2) includes casement/$header of the higher layer $target"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"casement/\([^"]*\)".*|\1|p' "$1")
}

for layer in "${!allowed[@]}"; do
  for file in "$layer"/*.cpp "$layer"/*.h; do
    [ -e "$file" ] && check "$file" "$layer"
  done
done
for file in include/casement/*.h; do
  header=${file##*/}
  [ -n "${layer_of[$header]:-}" ] && check "$file" "${layer_of[$header]}"
done
for file in include/casement/modern/*.h; do
  [ -e "$file" ] && check "$file" modern
done

if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) against the layer order"
  exit 1
fi
echo "every layer includes only its own headers and those of the layers below it"

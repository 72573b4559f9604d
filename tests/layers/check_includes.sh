#!/usr/bin/env bash
# Every layer includes only the headers of its own layer and of the layers below it,
# public ("casement/x.h") and private ("<layer>/x.h") alike; a public header includes
# no private header at all (they are not installed), and the converter (app/) is a
# program on the library: public headers only. (The link of casement_layer_<layer>
# catches the calls; this catches the rest: types, constants and inline code.)
# Usage: check_includes.sh <source dir>
set -euo pipefail
cd "$1"

# The layer of each public header; casement.h (everything) and upcase.h (the converter)
# belong to no layer and no layer may include them. The headers under modern/ are the
# modern face's, the top layer.
declare -A layer_of=(
  [types.h]=core [keycodes.h]=core [core.h]=core [filestream.h]=core
  [pc.h]=display [display.h]=display [schemes.h]=display
  [terminal.h]=terminal
  [testing.h]=testing
  [windows.h]=windows
  [text.h]=text [keytable.h]=text
  [keyboard.h]=keyboard
  [forms.h]=forms
  [modern.h]=modern
)
# What each layer may include: itself and the layers below it.
declare -A allowed=(
  [core]="core"
  [display]="core display"
  [terminal]="core display terminal"
  [testing]="core display terminal testing"
  [windows]="core display windows"
  [text]="core display windows text"
  [keyboard]="core display windows text keyboard"
  [forms]="core display windows text keyboard forms"
  [modern]="core display terminal windows text keyboard forms modern"
)
layers_pattern=$(IFS='|'; echo "${!allowed[*]}")

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}
# The quoted includes of a file, one path a line.
includes() { sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*|\1|p' "$1"; }

check() {  # $1: file, $2: its layer
  local path header target
  while read -r path; do
    if [[ $path == casement/* ]]; then
      header=${path#casement/}
      target=${layer_of[$header]:-}
      [[ $header == modern/* ]] && target=modern  # the modern face's own headers
      if [ -z "$target" ]; then
        fail "$1 ($2) includes $path, which belongs to no layer"
        continue
      fi
    elif [[ $path =~ ^($layers_pattern)/ ]]; then
      target=${BASH_REMATCH[1]}
    elif [[ $path == */* ]]; then
      fail "$1 ($2) includes $path, which is not part of the library"
      continue
    else
      continue  # a header beside the file, of its own layer
    fi
    if [[ " ${allowed[$2]} " != *" $target "* ]]; then
      fail "$1 ($2) includes $path of the higher layer $target"
    fi
  done < <(includes "$1")
}

for layer in "${!allowed[@]}"; do
  for file in "$layer"/*.cpp "$layer"/*.h; do
    [ -e "$file" ] && check "$file" "$layer"
  done
done
for file in include/casement/*.h; do
  header=${file##*/}
  [ -n "${layer_of[$header]:-}" ] && check "$file" "${layer_of[$header]}"
  while read -r path; do
    [[ $path == casement/* ]] || fail "$file includes the private header $path"
  done < <(includes "$file")
done
for file in include/casement/modern/*.h; do
  [ -e "$file" ] || continue
  check "$file" modern
  while read -r path; do
    [[ $path == casement/* ]] || fail "$file includes the private header $path"
  done < <(includes "$file")
done
for file in app/*.cpp app/*.h; do
  [ -e "$file" ] || continue
  while read -r path; do
    [[ $path == casement/* ]] || fail "$file includes the private header $path"
  done < <(includes "$file")
done

if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) against the layer order"
  exit 1
fi
echo "every layer includes only its own headers and those of the layers below it"

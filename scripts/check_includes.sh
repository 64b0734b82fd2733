#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it may not use.
# The layers and their arrows (docs/ARCHITECTURE.md), each line "layer: what
# it may include besides itself":
#   host/runtime   (tsrun_core)    nothing
#   host/window    (tsrun_window)  host/runtime
#   engine                         host/runtime
#   driver                         host/runtime, engine/engine.h only
#   tools/zvl text formats (zvl_text: csv, json, text_encoding, text_output)
#                                  host/runtime
#   tools/zvl                      host/runtime, engine (internals too), driver
#   app/common                     host/runtime, host/window, driver/zarvelin.h,
#                                  the zvl text formats
#   app/data                       the above and app/common
#   app/browse                     ... and app/data
#   app/forms                      ... and app/browse
#   app/shell                      ... and app/forms
#   app/main.cpp                   ... and app/shell
# Tests and test support (*_test.cpp, *_test_support.h/.cpp, *_fuzz.cpp) may
# reach inside any layer they test, and so may bench/ and tools/screenshot/.
# A quoted include is found as the compiler finds it: beside the including
# file first, then by its path under app/ or by its name anywhere in the tree.
# Usage: check_includes.sh [ROOT]   (default: the repository)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

layer_of() {  # path -> layer name in $layer, "" for files the rules do not cover
  layer=""
  case $1 in
    host/runtime/*) layer=runtime ;;
    host/window/*) layer=window ;;
    engine/engine.h) layer=engine.h ;;
    engine/*) layer=engine ;;
    driver/zarvelin.h) layer=zarvelin.h ;;
    driver/*) layer=driver ;;
    tools/zvl/csv.*|tools/zvl/json.*|tools/zvl/text_encoding.*|tools/zvl/text_output.*) layer=zvl.text ;;
    tools/zvl/*) layer=zvl ;;
    app/common/*) layer=app.common ;;
    app/data/*) layer=app.data ;;
    app/browse/*) layer=app.browse ;;
    app/forms/*) layer=app.forms ;;
    app/shell/*) layer=app.shell ;;
    app/main.cpp) layer=app.main ;;
  esac
}

declare -A allowed=(
  [runtime]="runtime"
  [window]="runtime window"
  [engine]="runtime engine engine.h"
  [engine.h]="runtime engine engine.h"
  [driver]="runtime engine.h driver zarvelin.h"
  [zarvelin.h]="runtime zarvelin.h"
  [zvl.text]="runtime zvl.text"
  [zvl]="runtime engine engine.h driver zarvelin.h zvl zvl.text"
  [app.common]="runtime window zarvelin.h zvl.text app.common"
  [app.data]="runtime window zarvelin.h zvl.text app.common app.data"
  [app.browse]="runtime window zarvelin.h zvl.text app.common app.data app.browse"
  [app.forms]="runtime window zarvelin.h zvl.text app.common app.data app.browse app.forms"
  [app.shell]="runtime window zarvelin.h zvl.text app.common app.data app.browse app.forms app.shell"
  [app.main]="runtime window zarvelin.h zvl.text app.common app.data app.browse app.forms app.shell app.main"
)

mapfile -d '' files < <(find host engine driver tools app bench \( -name build -o -name fuzz_corpus \) -prune -o \
                          -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 2>/dev/null)
declare -A byName=()
declare -A ambiguous=()
for f in "${files[@]}"; do
  n=${f##*/}
  if [ -n "${byName[$n]:-}" ]; then ambiguous[$n]=1; fi
  byName[$n]=$f
done

bad=0
while IFS= read -r hit; do
  f=${hit%%:*}
  line=${hit#*:}
  case ${f##*/} in
    *_test.cpp|*_test_support.h|*_test_support.cpp|*_fuzz.cpp) continue ;;
  esac
  layer_of "$f"; from=$layer
  [ -n "$from" ] || continue
  dir=${f%/*}
  inc=${line#*\"}; inc=${inc%%\"*}
  if [ -f "$dir/$inc" ]; then target=$dir/$inc
  elif [ -f "app/$inc" ]; then target=app/$inc
  elif [ -n "${byName[${inc##*/}]:-}" ] && [ -z "${ambiguous[${inc##*/}]:-}" ]; then target=${byName[${inc##*/}]}
  else continue  # not one of ours (or generated)
  fi
  layer_of "$target"; to=$layer
  [ -n "$to" ] || continue
  case " ${allowed[$from]} " in
    *" $to "*) ;;
    *) echo "$f includes $target: $from may not use $to"; bad=1 ;;
  esac
done < <(grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}" || true)
exit $bad

#!/usr/bin/env bash
# Tests check_includes.sh on a copy of the tree: the copy as it is passes,
# and each planted include against an arrow fails, naming the file.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check=$root/scripts/check_includes.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy() {
  rm -rf "$scratch/tree"; mkdir -p "$scratch/tree"
  (cd "$root" && find host engine driver tools app bench \( -name build -o -name fuzz_corpus \) -prune -o \
     -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
     tar -cf - --null -T - | tar -xf - -C "$scratch/tree")
}
failures=0
copy
if ! out=$(bash "$check" "$scratch/tree" 2>&1); then
  echo "the tree as it is fails the check:"; echo "$out"; failures=1
fi
# file to plant in | include planted | why it is wrong
cases=(
  "host/runtime/string_stack.cpp|tsrun_window.h|the runtime core reaches up into the window layer"
  "engine/btree.cpp|table_handle.h|the engine reaches up into the driver"
  "driver/ops_read.cpp|page_cache.h|the driver reaches past engine.h"
  "app/data/table_service.cpp|shell/main_frame.h|data reaches up into the shell"
  "app/browse/browse_list.cpp|forms/form_engine.h|browse reaches up into forms"
  "app/common/process_state.cpp|data/table_service.h|common reaches up into data"
  "app/forms/form_engine.cpp|table_handle.h|the catalogue reaches past the driver's ABI"
  "app/shell/backups.cpp|commands.h|the catalogue reaches into the zvl tool beyond its text formats"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file inc why <<< "$c"
  copy
  printf '#include "%s"\n' "$inc" >> "$scratch/tree/$file"
  if out=$(bash "$check" "$scratch/tree" 2>&1); then
    echo "not caught: $why ($file including $inc)"; failures=1
  elif ! grep -q "^$file includes .*$inc" <<< "$out"; then
    echo "caught, but the report does not name $file and $inc: $out"; failures=1
  fi
done
[ $failures -eq 0 ] && echo "check_includes: the tree passes, ${#cases[@]} planted includes caught"
exit $failures

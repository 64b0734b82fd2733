#!/usr/bin/env bash
# Fails when a C or C++ source file of the tree is named in no CMakeLists.txt
# of its folder or the folders above it: every target lists its sources, so
# a new file that nobody listed would silently not be built (or tested).
# Usage: check_sources_listed.sh [ROOT]   (default: the repository)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
missing=0
while IFS= read -r -d '' f; do
  f=${f#./}
  dir=$(dirname "$f")
  name=$(basename "$f")
  stem=${name%.*}
  found=0
  d=$dir
  while :; do
    rel=${f#"$d"/}
    [ "$d" = . ] && rel=$f
    # In the file's own folder a target may be named after the file's stem
    # (one program per source: benchmarks, fuzz targets).
    names=${rel//./\\.}
    [ "$d" = "$dir" ] && names="$names|$stem"
    if [ -f "$d/CMakeLists.txt" ] &&
       grep -Eq "(^|[[:space:]/(])($names)([[:space:])]|$)" "$d/CMakeLists.txt"; then
      found=1; break
    fi
    [ "$d" = . ] && break
    d=$(dirname "$d")
  done
  if [ $found -eq 0 ]; then
    echo "not listed in any CMakeLists.txt: $f"
    missing=1
  fi
done < <(find . \( -path ./build -o -path './build/*' -o -name fuzz_corpus -o -path ./.git \) -prune -o \
              -type f \( -name '*.cpp' -o -name '*.c' \) -print0)
exit $missing

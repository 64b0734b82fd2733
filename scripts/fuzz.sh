#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its corpus
# (engine/fuzz_corpus/NAME) for a share of FUZZ_SECONDS (default 60) in all.
# New inputs go to a scratch folder, not into the repository; a crash fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
total=${FUZZ_SECONDS:-60}
# Only the fuzz targets and what they link are built (not the catalogue or
# the window layer); ZV_GUI=OFF keeps Qt out of the configuration as well.
mkdir -p build/fuzz
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZV_FUZZ=ON -DZV_TESTS=OFF -DZV_BENCH=OFF \
  -DZV_GUI=OFF > build/fuzz/configure.log 2>&1 || { cat build/fuzz/configure.log; exit 1; }
cmake --build build/fuzz -j "$(nproc)" --target fuzz_targets
mapfile -t targets < <(find build/fuzz/engine build/fuzz/tools -maxdepth 2 -type f -name '*_fuzz' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
share=$(( total / ${#targets[@]} ))
[ "$share" -ge 5 ] || share=5
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$root/engine/fuzz_corpus/${name%_fuzz}"
  scratch=$(mktemp -d)
  mkdir -p "$corpus"
  echo "-- $name for ${share}s"
  "$t" -max_total_time="$share" -print_final_stats=0 "$scratch" "$corpus" > "build/fuzz/$name.log" 2>&1 || {
    tail -60 "build/fuzz/$name.log"; rm -rf "$scratch"; echo "fuzz target $name failed"; exit 1; }
  tail -1 "build/fuzz/$name.log"
  rm -rf "$scratch"
done
echo "fuzz targets passed"

#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite three ways:
#   1. the normal build (all labels: host, engine, driver, app, gui, tools);
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
#      where any report fails the run;
#   3. the libFuzzer targets (clang) for a bounded time on their corpora.
# Exits non-zero if anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
mkdir -p build
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ZVL_TEST_SEEDS=${ZVL_TEST_SEEDS:-}

echo "== normal build"
bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BENCH=ON
ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 900

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 1800

echo "== fuzz targets"
bash scripts/fuzz.sh

#!/usr/bin/env bash
# Runs every benchmark and prints one table of what they measured:
#   measurement | ours | SQLite | LMDB | ours/anchor | peak memory
# The anchor is SQLite where it ran, otherwise LMDB; each benchmark measures
# both sides in the same run, so the ratios compare the same work under the
# same load (absolute times on a shared machine are noise). Peak memory is
# the resident peak of the benchmark's process when the figure was printed.
# The full output of each benchmark goes to $OUT/<name>.txt.
#
# The benchmarks are measured in a build of their own, without the tests
# and so without the test-only commit checks: BUILD_DIR (default build/bench)
# is configured with -DZV_TESTS=OFF -DZV_BENCH=ON when it does not exist yet,
# and brought up to date.
#
# usage: bench/run_all.sh [BUILD_DIR] [SCRATCH_DIR]
#   SCRATCH_DIR where the benchmarks write their files (default /var/tmp)
# Environment: RECORDS (bench_driver and bench_zvl.sh, default 100000),
#   STREAM_RECORDS (bench_build, default 1000000), OUT (default a new
#   directory under /tmp), BUILD=0 (measure the build as it is).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/bench}
scratch=${2:-/var/tmp}
records=${RECORDS:-100000}
streamRecords=${STREAM_RECORDS:-1000000}
out=${OUT:-$(mktemp -d /tmp/bench-all-XXXXXX)}
mkdir -p "$out"
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF -DZV_BENCH=ON > /dev/null
fi
[[ ${BUILD:-1} == 0 ]] || cmake --build "$build" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" > /dev/null
bin=$build/bench
for b in bench_btree bench_commit bench_driver bench_build; do
    [[ -x $bin/$b ]] || { echo "run_all: no $bin/$b (configure with -DZV_BENCH=ON and build first)" >&2; exit 2; }
done

echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg) at the start; outputs in $out"
run() {
    local name=$1
    shift
    echo "running $name ..." >&2
    "$@" > "$out/$name.txt" 2>&1 || { echo "run_all: $name failed, see $out/$name.txt" >&2; exit 1; }
}
run bench_btree "$bin/bench_btree"
run bench_commit "$bin/bench_commit"
run bench_driver "$bin/bench_driver" "$records" "$scratch"
run bench_build "$bin/bench_build" "$streamRecords" "$scratch"
run bench_zvl bash "$here/bench_zvl.sh" "$build/tools/zvl/zvl" "$records"
[[ -x $bin/bench_startup ]] && run bench_startup "$bin/bench_startup"
[[ -x $bin/bench_find ]] && run bench_find "$bin/bench_find"
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end"

# Every "@ what|ours|sqlite|lmdb|unit|peak" line, in the order printed.
cat "$out"/bench_btree.txt "$out"/bench_commit.txt "$out"/bench_driver.txt "$out"/bench_build.txt \
    "$out"/bench_zvl.txt $(for b in bench_startup bench_find; do [[ -f $out/$b.txt ]] && echo "$out/$b.txt"; done) |
awk -F'|' '
    function show(v, unit) { return v == 0 ? "-" : sprintf("%.4g %s", v, unit) }
    BEGIN {
        printf "| %-62s | %12s | %12s | %12s | %11s | %8s |\n", "measurement", "ours", "SQLite", "LMDB", "ours/anchor", "peak MiB"
        printf "|%s|%s|%s|%s|%s|%s|\n", "----------------------------------------------------------------", "--------------", "--------------", "--------------", "-------------", "----------"
    }
    /^@ / {
        what = substr($1, 3); ours = $2 + 0; lite = $3 + 0; lmdb = $4 + 0; unit = $5; peak = $6
        anchor = lite > 0 ? lite : lmdb
        ratio = anchor > 0 ? sprintf("%.2f", ours / anchor) : "-"
        printf "| %-62s | %12s | %12s | %12s | %11s | %8s |\n", what, show(ours, unit), show(lite, unit), show(lmdb, unit), ratio, peak
    }'

#!/usr/bin/env bash
# Compares builds by the instructions their benchmarks execute, counted by
# valgrind's callgrind: a count that does not depend on the machine's load,
# so two commits can be compared on a busy machine where times cannot.
#
# usage: bench/callgrind_compare.sh BUILD_DIR BUILD_DIR...
#   Each BUILD_DIR is a configured build of some commit with bench_btree,
#   bench_commit and bench_driver built (for figures like run_all.sh's:
#   -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF -DZV_BENCH=ON). The
#   first is the base the others are compared with.
# Environment: RECORDS (bench_driver's record count, default 1000),
#   BENCHES (which of the three to run, default all), OUT (where the
#   callgrind files go, default a new directory under /var/tmp).
#
# For every benchmark and build it prints the instructions of the whole
# process, of our own code (the engine, driver and runtime sources, not the
# benchmark's or tests' support code) and of SQLite, each also as a ratio
# against the first build. The benchmarks run the same work with the same
# seeds in every build, so SQLite's count is the control: it should not move.
# (LMDB's is left out: callgrind can name another library for some of its
# code.) The builds are measured at once, one process each.
set -euo pipefail
[[ $# -ge 2 ]] || { sed -n '2,13p' "$0" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "callgrind_compare: valgrind is not installed" >&2; exit 2; }
records=${RECORDS:-1000}
out=${OUT:-$(mktemp -d /var/tmp/callgrind-compare-XXXXXX)}
mkdir -p "$out"
read -r -a benches <<< "${BENCHES:-bench_btree bench_commit bench_driver}"

measure() {  # index build
    local i=$1 build=$2 b
    for b in "${benches[@]}"; do
        local args=()
        local scratch=$out/$i-$b.files
        mkdir -p "$scratch"
        case $b in
            bench_commit) args=("$scratch") ;;
            bench_driver) args=("$records" "$scratch") ;;
        esac
        valgrind --tool=callgrind --callgrind-out-file="$out/$i-$b.cg" "$build/bench/$b" "${args[@]}" \
            > "$out/$i-$b.txt" 2> "$out/$i-$b.err" || { echo "callgrind_compare: $b of $build failed, see $out/$i-$b.err" >&2; return 1; }
        rm -rf "$scratch"
    done
}

i=0
pids=()
for build in "$@"; do
    for b in "${benches[@]}"; do
        [[ -x $build/bench/$b ]] || { echo "callgrind_compare: no $build/bench/$b" >&2; exit 2; }
    done
    measure "$i" "$build" &
    pids+=($!)
    i=$((i + 1))
done
for p in "${pids[@]}"; do wait "$p"; done

# One line per benchmark and build: total, ours and SQLite. Our code is
# what comes from a source file in an engine/, driver/ or host/ folder; the
# folder above it is not looked at, because the compiler cache can hand a
# build an object compiled in another checkout of the same sources.
split() {  # callgrind file
    callgrind_annotate --auto=no --inclusive=no --threshold=100 "$1" | awk '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1; next }
        /^ *[0-9,]+ \(/ {
            n = $1; gsub(",", "", n)
            line = $0
            sub(/^ *[0-9,]+ \( *[0-9.]+%\)  /, "", line)
            if (line ~ /^=>/) next  # the cost of a call, counted where it was spent
            if (index(line, "libsqlite3")) { theirs += n; next }
            file = line; sub(/:.*/, "", file)
            while (sub(/[^\/]+\/\.\.\//, "", file)) {}
            if (file ~ /^\/usr\// || file ~ /_test_support\.[a-z]+$/) next
            if (file ~ /(^|\/)(engine|driver|host\/runtime|host\/window|host)\/[^\/]+$/) ours += n
        }
        END { printf "%.0f %.0f %.0f\n", total, ours, theirs }'
}

printf '%-13s %-40s %15s %8s %15s %8s %15s %8s\n' benchmark build "total Ir" ratio "ours Ir" ratio "SQLite Ir" ratio
for b in "${benches[@]}"; do
    i=0
    for build in "$@"; do
        read -r total ours theirs < <(split "$out/$i-$b.cg")
        if [[ $i -eq 0 ]]; then baseTotal=$total baseOurs=$ours baseTheirs=$theirs; fi
        awk -v b="$b" -v d="$build" -v t="$total" -v o="$ours" -v s="$theirs" \
            -v bt="$baseTotal" -v bo="$baseOurs" -v bs="$baseTheirs" 'BEGIN {
            printf "%-13s %-40s %15.0f %8.4f %15.0f %8.4f %15.0f %8.4f\n", b, d, t, t / bt, o, o / bo, s, (bs > 0 ? s / bs : 0) }'
        i=$((i + 1))
    done
done
echo "callgrind files and outputs in $out"

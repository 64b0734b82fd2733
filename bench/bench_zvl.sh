#!/usr/bin/env bash
# zvl import and export of sermon-like records beside the sqlite3 shell.
#
# Generates N records (default 100000) shaped like the catalogue's sermon
# table (title unique and case-insensitive, date, occasion, theme, file name,
# disk number; keys on title, occasion, theme and date), then times
#   zvl create + zvl import --stream    against  sqlite3 CREATE TABLE + indexes + .import
#   zvl export --stream (CSV)           against  sqlite3 .mode csv SELECT * (in rowid order)
# and, for reference, zvl import --transaction (a single commit) against the
# same sqlite3 import.
# on the same CSV, and prints the times and the ratios zvl/sqlite3 (lower is
# better; 1.0 is parity). Both write to files in one scratch directory; the
# sqlite3 side runs with its default journal (rollback journal, synchronous
# FULL), which is the closest to the driver's durable commits.
#
# usage: bench/bench_zvl.sh [ZVL_BINARY] [N]
#   ZVL_BINARY defaults to build/test/tools/zvl/zvl
set -euo pipefail

zvl=${1:-build/test/tools/zvl/zvl}
n=${2:-100000}
[[ -x $zvl ]] || { echo "bench_zvl: no zvl program at $zvl (build first)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "bench_zvl: the sqlite3 shell is not installed" >&2; exit 2; }
zvl=$(cd "$(dirname "$zvl")" && pwd)/$(basename "$zvl")

work=$(mktemp -d /var/tmp/bench-zvl-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Records: deterministic, titles unique; some occasions and themes blank.
awk -v n="$n" 'BEGIN {
    split("Advent,Christmas,Epiphany,Lent,Easter,Pentecost,Harvest,Wedding,Funeral,", occ, ",");
    split("Grace,Hope,Faith,Love,Mercy,Justice,Prayer,Mission,Peace,Joy,Forgiveness,", th, ",");
    print "SER:TITLE,SER:DATE,SER:OCCASION,SER:THEME,SER:FILENAME,SER:DISKNUMBER";
    srand(7);
    for (i = 1; i <= n; i++) {
        t = sprintf("Sermon %06d on %s, part %d", (i * 7919) % 1000003, th[1 + i % 11], i % 5);
        printf "\"%s\",%d,%s,%s,C:\\SERMONS\\S%06d.DOC,%d\n", t, 60000 + i % 20000, occ[1 + i % 10], th[1 + (i * 3) % 12], i, i % 400;
    }
}' > sermons.csv

cat > sermon.json <<'EOF'
{"fields": [{"name": "SER:TITLE", "type": "string", "offset": 0, "size": 50},
            {"name": "SER:DATE", "type": "long", "offset": 50},
            {"name": "SER:OCCASION", "type": "string", "offset": 54, "size": 30},
            {"name": "SER:THEME", "type": "string", "offset": 84, "size": 30},
            {"name": "SER:FILENAME", "type": "string", "offset": 114, "size": 250},
            {"name": "SER:DISKNUMBER", "type": "decimal", "offset": 364, "size": 5, "decimals": 0}],
 "keys": [{"name": "SER:KEYTITLE", "omit_blank": true, "case_insensitive": true, "components": [{"field": "SER:TITLE"}]},
          {"name": "SER:KEYOCCASION", "duplicates": true, "omit_blank": true, "components": [{"field": "SER:OCCASION"}]},
          {"name": "SER:KEYTHEME", "duplicates": true, "omit_blank": true, "components": [{"field": "SER:THEME"}]},
          {"name": "SER:KEYDATE", "duplicates": true, "components": [{"field": "SER:DATE"}]}]}
EOF

cat > sqlite_import.sql <<'EOF'
CREATE TABLE sermon (title TEXT NOT NULL COLLATE NOCASE UNIQUE, date INTEGER, occasion TEXT, theme TEXT,
                     filename TEXT, disknumber INTEGER);
CREATE INDEX keyoccasion ON sermon(occasion);
CREATE INDEX keytheme ON sermon(theme);
CREATE INDEX keydate ON sermon(date);
.mode csv
.import --skip 1 sermons.csv sermon
EOF

now() { date +%s.%N; }
# Peak resident memory of a command in MiB into the file $1 (0 without GNU time).
peak() {
    local file=$1
    shift
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -o "$file" -f %M "$@"
    else
        echo 0 > "$file"
        "$@"
    fi
}
mib() { awk '{ printf "%.0f", $1 / 1024 }' "$1"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# For comparison only: the same import as one transaction (one commit at
# the end, as sqlite3's .import makes it).
"$zvl" create once.dat!sermon sermon.json > /dev/null
ta=$(now)
"$zvl" import --transaction --tcf "$work/zarvelin.tcf" once.dat!sermon sermons.csv 2> zvl_once.log
tb=$(now)

t0=$(now)
"$zvl" create sermon.dat!sermon sermon.json > /dev/null
peak import.peak "$zvl" import --stream sermon.dat!sermon sermons.csv 2> zvl_import.log
t1=$(now)
sqlite3 sermon.db < sqlite_import.sql
t2=$(now)
peak export.peak "$zvl" export --stream sermon.dat!sermon > zvl_export.csv 2> /dev/null
t3=$(now)
sqlite3 -csv -header sermon.db "SELECT * FROM sermon ORDER BY rowid" > sqlite_export.csv
t4=$(now)

tail -n 1 zvl_once.log | grep -q "^$n added, 0 refused$" || { echo "bench_zvl: zvl import --transaction failed" >&2; exit 1; }
tail -n 1 zvl_import.log | grep -q "^$n added, 0 refused$" || { echo "bench_zvl: zvl import failed:" >&2; tail -n 3 zvl_import.log >&2; exit 1; }
[[ $(sqlite3 sermon.db "SELECT count(*) FROM sermon") == "$n" ]] || { echo "bench_zvl: sqlite3 import incomplete" >&2; exit 1; }
[[ $(($(wc -l < zvl_export.csv) - 1)) == "$n" ]] || { echo "bench_zvl: zvl export incomplete" >&2; exit 1; }
"$zvl" check sermon.dat > /dev/null || { echo "bench_zvl: zvl check finds the imported file unsound" >&2; exit 1; }

zi=$(elapsed "$t0" "$t1"); si=$(elapsed "$t1" "$t2")
ze=$(elapsed "$t2" "$t3"); se=$(elapsed "$t3" "$t4"); zt=$(elapsed "$ta" "$tb")
echo "records: $n (data file $(stat -c %s sermon.dat) bytes, sqlite3 database $(stat -c %s sermon.db) bytes)"
printf "%-34s %8s s   sqlite3 %8s s   ratio %s\n" "import (create + import --stream)" "$zi" "$si" "$(ratio "$zi" "$si")"
printf "%-34s %8s s   sqlite3 %8s s   ratio %s\n" "export --stream (CSV)" "$ze" "$se" "$(ratio "$ze" "$se")"
printf "%-34s %8s s   sqlite3 %8s s   ratio %s\n" "(import --transaction, for reference)" "$zt" "$si" "$(ratio "$zt" "$si")"
# The lines bench/run_all.sh gathers: what|ours|sqlite|lmdb|unit|peak MiB.
echo "@ zvl import --stream of $n records (create + import) / sqlite3 .import|$zi|$si|0|s|$(mib import.peak)"
echo "@ zvl export --stream (CSV) / sqlite3 -csv|$ze|$se|0|s|$(mib export.peak)"
echo "@ zvl import --transaction, one commit / sqlite3 .import|$zt|$si|0|s|0"

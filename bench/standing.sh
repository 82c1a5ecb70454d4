#!/usr/bin/env bash
# Times the three answers a run can give on one list of 1M records, side by
# side in one hyperfine run with the page cache warm:
#   new        a number no record holds: the whole list read, one record appended;
#   returning  the caller's own record halfway down the list: read up to it,
#              nothing written;
#   duplicate  another account's record halfway down and no own record: the
#              whole list read, then the three offender records written.
# Each timed run starts from the same files (the list cut back, the offender
# files removed). Prints the medians and their ratios to the new number; a
# benchmark, not a test: nothing fails on the figures.
#
#     bench/standing.sh              # 1M records, 40 runs per command
#     RECORDS=5000000 RUNS=10 bench/standing.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
records=${RECORDS:-1000000}
runs=${RUNS:-40}
for tool in cmake g++ hyperfine python3 setsid truncate; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (bench/run.sh lists the Debian packages)" >&2; exit 1; }
done
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target kestran -j "${JOBS:-2}" >/dev/null
kestran=$build/kestran

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-standing-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/make_list.py" "$records" "$work/list" clean
half=$(($(wc -l <"$work/list") / 2))

# board NAME CALLER_NAME [LINE]: a board whose list has LINE inserted halfway.
board() {
    local dir=$work/$1
    mkdir -p "$dir/NODE1"
    printf 'NODE1\\TRIBBS.SYS\r\nJOKER.DAT\r\nCALLERS.LOG\r\nSYSOP.BBS\r\n' >"$dir/KESTRAN.CFG"
    printf 'BENCH BBS\r\n%s\r\n38400\r\nN\r\n0\r\n10\r\nY\r\n503-555-0142\r\nSPRINGFIELD, OR\r\nANSI\r\n' "$2" \
        >"$dir/NODE1/TRIBBS.SYS"
    if [ -n "${3:-}" ]; then
        # Copied whole once made: a file written by the pipe's small writes
        # sits in the page cache in small pieces that read far slower, and
        # the figures would measure that.
        { head -n "$half" "$work/list"; printf '%s\r\n' "$3"; tail -n +"$((half + 1))" "$work/list"; } >"$work/made"
        cp "$work/made" "$dir/KESTRAN.DAT"
    else
        cp "$work/list" "$dir/KESTRAN.DAT"
    fi
    stat -c %s "$dir/KESTRAN.DAT" >"$dir/size"
}
board new "JANE Q. CALLER"
board returning "JANE Q. CALLER" "503-555-0142 JANE Q. CALLER Calling From SPRINGFIELD, OR"
board duplicate "BOB BAKER" "503-555-0142 JANE Q. CALLER Calling From SPRINGFIELD, OR"

prepare() { echo "sh -c 'truncate -s \$(cat $work/$1/size) $work/$1/KESTRAN.DAT; rm -f $work/$1/JOKER.DAT $work/$1/CALLERS.LOG $work/$1/SYSOP.BBS'"; }
runIn() { echo "sh -c 'cd $work/$1 && exec setsid -w $kestran >/dev/null </dev/null'"; }

# Each board gives its own answer, or the figures mean nothing.
for answer in new:"NO DUPLICATE NUMBER FOUND" returning:"KNOWN CALLER" duplicate:"DUPLICATE PHONE NUMBER"; do
    name=${answer%%:*}
    eval "$(prepare "$name")"
    (cd "$work/$name" && setsid -w "$kestran" </dev/null | grep -q "${answer#*:}") ||
        { echo "the $name board does not give its answer" >&2; exit 1; }
done

hyperfine -N --warmup 5 --runs "$runs" --export-json "$work/times.json" \
    --prepare "$(prepare new)" -n new "$(runIn new)" \
    --prepare "$(prepare returning)" -n returning "$(runIn returning)" \
    --prepare "$(prepare duplicate)" -n duplicate "$(runIn duplicate)" >/dev/null
python3 - "$work/times.json" "$records" <<'EOF'
import json, statistics, sys
results = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
new = results["new"]
print(f"{int(sys.argv[2]):,} records, medians of one hyperfine run:")
for name in ("new", "returning", "duplicate"):
    print(f"  {name:<10} {results[name] * 1000:8.2f} ms  {results[name] / new:5.2f} x new")
EOF

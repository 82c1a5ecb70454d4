#!/usr/bin/env bash
# Times the set-up check beside a whole run on the same list, side by side
# in one hyperfine run per list with the page cache warm: for a new number
# the check reads the list once with the runs' reader, counting its lines
# and looking for the caller's phone, and reads again only the bytes the
# reader takes apart (a sparse file's holes not at all); it should take at
# most twice a run's time. Lists of 1 and 5 million records in three shapes,
# and a sparse file of 2 GiB with no data at all. Prints hyperfine's
# summary, whose "times faster" line is the ratio. A benchmark, not a test.
#
#     bench/check.sh               # lists of 1 and 5 million records
#     RUNS=10 bench/check.sh       # fewer timed runs per command (30)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-30}
build=$root/build-bench
for tool in cmake hyperfine python3 setsid truncate; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (bench/run.sh lists the packages)" >&2; exit 1; }
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target kestran >/dev/null
kestran=$build/kestran

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-check-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

for records in 1000000 5000000 sparse; do
    for shape in clean messy zeros; do
        [ "$records" = sparse ] && [ "$shape" != clean ] && continue
        dir=$work/$records-$shape
        mkdir -p "$dir"
        printf 'TRIBBS.SYS\r\nJOKER.DAT\r\nCALLERS.LOG\r\nSYSOP.BBS\r\n' >"$dir/KESTRAN.CFG"
        printf 'BENCH BBS\r\nJANE Q. CALLER\r\n38400\r\nN\r\n0\r\n10\r\nY\r\n503-555-0142\r\nSPRINGFIELD, OR\r\nANSI\r\n' \
            >"$dir/TRIBBS.SYS"
        if [ "$records" = sparse ]; then
            truncate -s 2G "$dir/KESTRAN.DAT"
        else
            python3 "$here/make_list.py" "$records" "$dir/KESTRAN.DAT" "$shape"
        fi
        size=$(stat -c %s "$dir/KESTRAN.DAT")
        echo "== $records records, $shape, $size bytes"
        # Each run is prepared by cutting the list back to its size, so every
        # run appends to the same list; the check changes nothing.
        LC_ALL=C setsid -w hyperfine -N --warmup 3 --runs "$runs" --style basic --ignore-failure \
            --prepare "truncate -s $size $dir/KESTRAN.DAT" \
            -n run "env -C $dir $kestran" \
            -n check "env -C $dir $kestran --check" </dev/null
        truncate -s "$size" "$dir/KESTRAN.DAT"
        rm -f "$dir/KESTRAN.DAT"
    done
done

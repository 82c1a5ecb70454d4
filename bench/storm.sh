#!/usr/bin/env bash
# Many nodes at once on one phone list, this tree beside an earlier one
# (BEFORE, a git revision; main by default), side by side in one run: for
# N = 1, 16, 64 and 200 nodes starting at once on lists of 1M and 5M
# records, the worst run and the median run, and then 64 nodes making 20
# logons each on the 5M list. Every storm is audited by bench/storm.cpp (no
# record lost, doubled or torn) and counts the runs that failed (a lock
# wait that ran out). Half the nodes call with a new number, half with a
# number a record holds under another name. A benchmark, not a test:
# nothing fails on the figures.
#
#     bench/storm.sh                 # the whole comparison, some minutes
#     BEFORE=abc123 bench/storm.sh   # against another revision
#     ROUNDS=5 bench/storm.sh        # more storms per case (3)
#     SIZES="1M" NODES="1 16" bench/storm.sh    # a part of it
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
before=${BEFORE:-main}
rounds=${ROUNDS:-3}
sizes=${SIZES:-1M 5M}
nodeCounts=${NODES:-1 16 64 200}
sustained=${SUSTAINED:-64x20}
mix=${MIX:-half}
build=$root/build-storm
mkdir -p "$build/lists"

# Release builds of both trees, the earlier one from an export of its
# revision, its files dated now (tar -m): dated as their commit, they could
# look older than the objects of another revision built there before.
rm -rf "$build/before-src"
mkdir -p "$build/before-src"
git -C "$root" archive "$before" | tar -x -m -C "$build/before-src"
for side in before after; do
    src=$root
    [ $side = before ] && src=$build/before-src
    cmake -S "$src" -B "$build/$side" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build/$side" -j 6 --target kestran >/dev/null
done
g++ -std=c++20 -O2 -Wall -Wextra -o "$build/storm" "$here/storm.cpp"

declare -A recordsOf=([1M]=1000000 [5M]=5000000)
for size in $sizes; do
    [ -s "$build/lists/$size.DAT" ] || python3 "$here/make_list.py" "${recordsOf[$size]}" "$build/lists/$size.DAT"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-storm-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "machine: $(nproc) processors, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "before: $(git -C "$root" rev-parse --short "$before"), after: this tree"
echo "mix: $mix; $rounds storms per case, the sides taking turns; times in ms"

# storms SIZE NODES LOGONS: the rounds of both sides; prints one table row
# per side with the worst run of all rounds, the median of all runs, the
# failed runs and the audits.
storms() {
    local size=$1 nodes=$2 logons=$3 round side line
    declare -A worst=() runs=() failed=() audits=()
    : >"$work/medians.before"
    : >"$work/medians.after"
    for round in $(seq "$rounds"); do
        local order="before after"
        ((round % 2)) || order="after before"
        for side in $order; do
            rm -rf "$work/nodes" && mkdir "$work/nodes"
            line=$("$build/storm" "$build/$side/kestran" "$build/lists/$size.DAT" "$nodes" "$logons" "$mix" \
                "$work/nodes")
            read -r _ r _ w _ m _ f _ _ _ _ _ a <<<"$line"
            echo "$m" >>"$work/medians.$side"
            ((${worst[$side]:-0} > w)) || worst[$side]=$w
            runs[$side]=$((${runs[$side]:-0} + r))
            failed[$side]=$((${failed[$side]:-0} + f))
            [ "$a" = ok ] || audits[$side]="${audits[$side]:-} $a"
        done
    done
    for side in before after; do
        # The median of the rounds' medians.
        local median
        median=$(sort -n "$work/medians.$side" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
        printf '| %s | %s x %s | %s | %s | %s | %s | %s |\n' "$size" "$nodes" "$logons" "$side" "${worst[$side]}" \
            "$median" "${failed[$side]}/${runs[$side]}" "${audits[$side]:-ok}"
    done
}

echo
echo "| list | nodes x logons | code | worst | median | failed | audit |"
echo "|---|---|---|---:|---:|---:|---|"
for size in $sizes; do
    for nodes in $nodeCounts; do storms "$size" "$nodes" 1; done
done
if [ -n "$sustained" ] && [[ " $sizes " == *" 5M "* ]]; then
    storms 5M "${sustained%x*}" "${sustained#*x}"
fi

#!/usr/bin/env bash
# One node stopped for good while it scans (SIGSTOP in the middle of its
# scan's reads, as a hung network read leaves it), and twelve runs at other
# nodes beside it, half a second apart: new numbers, returning members and
# duplicates. Prints each run's time and whether it answered. A benchmark,
# not a test: nothing fails on the figures. The stopped node is held at its
# scan's first read by the fault tests' call injector, which the build of
# KESTRAN holds beside it (or SHIM names), and then stopped there.
#
#     bench/stuck-node.sh KESTRAN [LIST]   # LIST: a list to copy (a small one by default)
set -euo pipefail
kestran=$(realpath "$1")
shim=$(realpath "${SHIM:-$(dirname "$kestran")/tests/faults/libkestran_fail_calls.so}")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-stuck-XXXXXX")
trap 'kill -KILL "$stopped" 2>/dev/null; rm -rf "$work"' EXIT
if [ -n "${2:-}" ]; then cp "$2" "$work/KESTRAN.DAT"; else : >"$work/KESTRAN.DAT"; fi
printf '555-0177 MARY JONES Calling From ANYTOWN\r\n' >>"$work/KESTRAN.DAT"

node() {  # node DIR NAME PHONE
    mkdir -p "$work/$1"
    printf '%s\r\n' TRIBBS.SYS ../JOKER.DAT ../CALLERS.LOG ../SYSOP.BBS >"$work/$1/KESTRAN.CFG"
    printf '%s\r\n' 1 "$2" 3 4 5 6 7 "$3" ANYTOWN 10 >"$work/$1/TRIBBS.SYS"
    ln -s ../KESTRAN.DAT "$work/$1/KESTRAN.DAT"
}

# The stopped scan: a new number at node n0, held at the first read of
# its scan and stopped there.
node n0 "STOPPED CALLER" 555-0999
mkfifo "$work/gate"
(cd "$work/n0" && LD_PRELOAD=$shim KESTRAN_WAIT_CALL=read-through KESTRAN_WAIT_PATH=/KESTRAN.DAT \
    KESTRAN_WAIT_FIFO="$work/gate" exec "$kestran" >output 2>&1 </dev/null) &
stopped=$!
disown "$stopped"
until [ "$(cat /proc/"$stopped"/wchan 2>/dev/null)" = wait_for_partner ]; do sleep 0.05; done
kill -STOP "$stopped"

i=0
runs=()
for kind in new returning duplicate new returning duplicate returning duplicate new returning duplicate returning; do
    i=$((i + 1))
    case $kind in
    new) node "n$i" "NEW CALLER $i" "555-9$(printf %03d $i)" ;;
    returning) node "n$i" "MARY JONES" 555-0177 ;;
    duplicate) node "n$i" "OTHER CALLER $i" 555-0177 ;;
    esac
    (
        start=$(date +%s%N)
        cd "$work/n$i" && setsid -w "$kestran" >output 2>&1 </dev/null
        end=$(date +%s%N)
        answer=failed
        grep -q "KNOWN CALLER\|NO DUPLICATE\|DUPLICATE PHONE" output && answer=answered
        echo "$i $kind $(((end - start) / 1000000)) ms $answer"
    ) &
    runs+=($!)
    sleep 0.5
done
wait "${runs[@]}"

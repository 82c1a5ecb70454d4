#!/usr/bin/env bash
# One node stopped for good while it scans (its shared lock on the list
# held, as a hung network read leaves it), and twelve runs at other nodes
# beside it, half a second apart: new numbers, returning members and
# duplicates. Prints each run's time and whether it answered. A benchmark,
# not a test: nothing fails on the figures.
#
#     bench/stuck-node.sh KESTRAN [LIST]   # LIST: a list to copy (a small one by default)
set -euo pipefail
kestran=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-stuck-XXXXXX")
trap 'kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
if [ -n "${2:-}" ]; then cp "$2" "$work/KESTRAN.DAT"; else : >"$work/KESTRAN.DAT"; fi
printf '555-0177 MARY JONES Calling From ANYTOWN\r\n' >>"$work/KESTRAN.DAT"

node() {  # node DIR NAME PHONE
    mkdir -p "$work/$1"
    printf '%s\r\n' TRIBBS.SYS ../JOKER.DAT ../CALLERS.LOG ../SYSOP.BBS >"$work/$1/KESTRAN.CFG"
    printf '%s\r\n' 1 "$2" 3 4 5 6 7 "$3" ANYTOWN 10 >"$work/$1/TRIBBS.SYS"
    ln -s ../KESTRAN.DAT "$work/$1/KESTRAN.DAT"
}

# The stopped scan: a shared lock on the list's lock byte, held for good.
python3 -c '
import fcntl, os, struct, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLKW, struct.pack("hhqqi", fcntl.F_RDLCK, 0, 1 << 62, 1, 0))
open(sys.argv[2], "w").write("held")
time.sleep(120)' "$work/KESTRAN.DAT" "$work/held" &
holder=$!
while [ ! -s "$work/held" ]; do sleep 0.05; done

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

#!/usr/bin/env bash
# Linux and Windows nodes on one phone list: a lock held by either kind
# holds up a run of the other, and runs of both kinds at once leave every
# record whole, once each.
#   mixed-nodes.sh LINUX_KESTRAN WINDOWS_KESTRAN WINE HOLD_LOCK_EXE
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2") wine=$3 holder=$(realpath "$4")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-mixed-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# A node directory with its own drop file, sharing ../KESTRAN.DAT by a link.
node() {
    local name=$1 phone=$2
    mkdir -p "$scratch/$name"
    printf '%s\r\n' TRIBBS.SYS ../JOKER.DAT ../CALLERS.LOG ../SYSOP.BBS >"$scratch/$name/KESTRAN.CFG"
    printf '%s\r\n' 1 "CALLER $name" 3 4 5 6 7 "$phone" ANYTOWN 10 >"$scratch/$name/TRIBBS.SYS"
    ln -sf ../KESTRAN.DAT "$scratch/$name/KESTRAN.DAT"
}
run_node() {  # run_node NAME linux|windows
    if [ "$2" = linux ]; then (cd "$scratch/$1" && setsid -w "$linux" >output 2>&1 </dev/null)
    else (cd "$scratch/$1" && setsid -w "$wine" "$windows" >output 2>&1 </dev/null); fi
}

# held_by KIND RUNNER: the list is locked by a holder of one kind while a
# run of the other kind starts; it must still be waiting a second later and
# finish once the holder lets go.
held_by() {
    local kind=$1 runner=$2
    : >"$scratch/KESTRAN.DAT"
    node "held-$kind" "555-01$RANDOM"
    exec {to_holder}> >(if [ "$kind" = linux ]; then
                          python3 -c '
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
# struct flock: type, whence, start, len, pid
fcntl.fcntl(fd, fcntl.F_OFD_SETLKW, struct.pack("hhqqi", fcntl.F_WRLCK, 0, 1 << 62, 1, 0))
print("locked", flush=True)
sys.stdin.readline()' "$scratch/KESTRAN.DAT" >"$scratch/holder.out"
                      else
                          "$wine" "$holder" "$(winepath_of "$scratch/KESTRAN.DAT")" >"$scratch/holder.out"
                      fi)
    for _ in $(seq 100); do grep -q locked "$scratch/holder.out" 2>/dev/null && break; sleep 0.1; done
    grep -q locked "$scratch/holder.out" || { fail "the $kind holder did not get the lock"; return; }
    run_node "held-$kind" "$runner" &
    local run=$!
    sleep 1
    kill -0 $run 2>/dev/null || fail "a $runner run did not wait for the lock of a $kind node"
    [ -s "$scratch/KESTRAN.DAT" ] && fail "a $runner run wrote while a $kind node held the list"
    echo >&$to_holder
    exec {to_holder}>&-
    wait $run || true
    grep -q "CALLER held-$kind" "$scratch/KESTRAN.DAT" || fail "the $runner run did not add its record after the $kind lock went"
    rm -f "$scratch/holder.out"
}
winepath_of() { echo "Z:${1//\//\\}"; }

held_by linux windows
held_by windows linux

# Many nodes of both kinds at once, each with a number of its own.
: >"$scratch/KESTRAN.DAT"
pids=()
for number in $(seq 10 29); do
    node "node$number" "555-00$number"
    if [ $((number % 2)) -eq 0 ]; then run_node "node$number" linux & else run_node "node$number" windows & fi
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a node ended with a status other than 0"; done
for number in $(seq 10 29); do
    count=$(grep -c "^555-00$number CALLER node$number Calling From ANYTOWN"$'\r'"\$" "$scratch/KESTRAN.DAT" || true)
    [ "$count" = 1 ] || fail "node$number's record is there $count times"
done
lines=$(wc -l <"$scratch/KESTRAN.DAT")
[ "$lines" = 20 ] || fail "the list holds $lines lines, not 20"

[ $status -eq 0 ] && echo "Linux and Windows nodes took turns on one list"
exit $status

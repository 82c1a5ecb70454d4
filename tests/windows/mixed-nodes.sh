#!/usr/bin/env bash
# Linux and Windows nodes on one phone list: a lock held by either kind
# holds up a run of the other; a shared lock (a node scanning) lets a run of
# the other kind whose number is listed through and holds up one that
# writes; runs of both kinds at once leave every record whole, once each,
# and record a number they all call with once.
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

# start_holder KIND [shared]: the list is locked by a holder of one kind,
# exclusively or as a scanning node holds it; to_holder is its input.
start_holder() {
    local kind=$1 mode=${2:-}
    exec {to_holder}> >(if [ "$kind" = linux ]; then
                          python3 -c '
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
kind = fcntl.F_RDLCK if sys.argv[2] == "shared" else fcntl.F_WRLCK
# struct flock: type, whence, start, len, pid
fcntl.fcntl(fd, fcntl.F_OFD_SETLKW, struct.pack("hhqqi", kind, 0, 1 << 62, 1, 0))
print("locked", flush=True)
sys.stdin.readline()' "$scratch/KESTRAN.DAT" "$mode" >"$scratch/holder.out"
                      else
                          "$wine" "$holder" "$(winepath_of "$scratch/KESTRAN.DAT")" $mode >"$scratch/holder.out"
                      fi)
    for _ in $(seq 100); do grep -q locked "$scratch/holder.out" 2>/dev/null && break; sleep 0.1; done
    grep -q locked "$scratch/holder.out"
}
stop_holder() {
    echo >&$to_holder
    exec {to_holder}>&-
    rm -f "$scratch/holder.out"
}

# held_by KIND RUNNER: the list is locked by a holder of one kind while a
# run of the other kind starts; it must still be waiting a second later and
# finish once the holder lets go.
held_by() {
    local kind=$1 runner=$2
    : >"$scratch/KESTRAN.DAT"
    node "held-$kind" "555-01$RANDOM"
    start_holder "$kind" || { fail "the $kind holder did not get the lock"; return; }
    run_node "held-$kind" "$runner" &
    local run=$!
    sleep 1
    kill -0 $run 2>/dev/null || fail "a $runner run did not wait for the lock of a $kind node"
    [ -s "$scratch/KESTRAN.DAT" ] && fail "a $runner run wrote while a $kind node held the list"
    stop_holder
    wait $run || true
    grep -q "CALLER held-$kind" "$scratch/KESTRAN.DAT" || fail "the $runner run did not add its record after the $kind lock went"
}

# read_by KIND RUNNER: a node of one kind scans the list and goes on
# holding its shared lock; a run of the other kind whose number another
# account holds ends meanwhile, while one with a new number waits for it.
read_by() {
    local kind=$1 runner=$2
    printf '555-0150 SOMEONE ELSE Calling From ANYTOWN\r\n' >"$scratch/KESTRAN.DAT"
    node "known-$kind" 555-0150
    node "new-$kind" 555-0151
    start_holder "$kind" shared || { fail "the $kind holder did not get the shared lock"; return; }
    run_node "known-$kind" "$runner" &
    local known=$! waited=0
    while kill -0 $known 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
    kill -0 $known 2>/dev/null && fail "a $runner run of a listed number waited for a $kind node's scan"
    grep -q "CALLER known-$kind" "$scratch/JOKER.DAT" 2>/dev/null || fail "the $runner run did not catch the listed number"
    run_node "new-$kind" "$runner" &
    local new=$!
    sleep 1
    kill -0 $new 2>/dev/null || fail "a $runner run of a new number did not wait for a $kind node's scan"
    stop_holder
    wait $known $new || true
    grep -q "CALLER new-$kind" "$scratch/KESTRAN.DAT" || fail "the $runner run did not add its record after the $kind scan"
    rm -f "$scratch/JOKER.DAT" "$scratch/CALLERS.LOG" "$scratch/SYSOP.BBS"
}
winepath_of() { echo "Z:${1//\//\\}"; }

held_by linux windows
held_by windows linux
read_by linux windows
read_by windows linux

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

# Many nodes of both kinds at once, all with one new number: one records
# it, every other one is caught.
: >"$scratch/KESTRAN.DAT"
pids=()
for number in $(seq 30 49); do
    node "node$number" 555-0042
    if [ $((number % 2)) -eq 0 ]; then run_node "node$number" linux & else run_node "node$number" windows & fi
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a node ended with a status other than 0"; done
lines=$(wc -l <"$scratch/KESTRAN.DAT")
[ "$lines" = 1 ] || fail "one number called at 20 nodes at once is on the list $lines times"
names=$(wc -l <"$scratch/JOKER.DAT")
[ "$names" = 19 ] || fail "$names of the 19 nodes that came second are listed in JOKER.DAT"

[ $status -eq 0 ] && echo "Linux and Windows nodes took turns on one list"
exit $status

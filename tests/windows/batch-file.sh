#!/usr/bin/env bash
# README.TXT's set-up, step by step from its own text, and its KESTRAN.BAT,
# run by cmd under wine as a host runs it: the shared list made before the
# links, two node directories with their links and their KESTRAN.CFG (typed
# into Notepad, which ends the lines in CR LF), and the check of node 1.
# Every batch run starts with ERRORLEVEL 1, as a host's earlier command may
# leave it: node 1's caller is recorded in the shared list, another caller
# with that number on node 2 is caught, and a node without a directory
# runs nothing; each ends with status 0 and shows nothing. Then README.TXT's
# --add line, as its cmd quoting stands, adds a record with the fields it
# quotes. C:\KESTRAN and
# C:\BBS are scratch folders, reached through wine's Z: drive.
#   batch-file.sh WINDOWS_KESTRAN WINE
set -euo pipefail
windows=$(realpath "$1") wine=$2
here=$(cd "$(dirname "$0")" && pwd)
readme=$here/../../docs/windows/README.TXT
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-batch-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

folder=$scratch/KESTRAN
mkdir -p "$folder" "$scratch/BBS/NODE1" "$scratch/BBS/NODE2"
cp "$windows" "$folder/kestran.exe"
dos() { printf 'Z:%s' "$1" | tr / '\\'; }
dos_scratch=$(dos "$scratch")
# A README.TXT block as its reader would use it: in the scratch folders,
# with CR LF as Notepad and cmd write them.
block() {
    bash "$here/../support/readme-block.sh" "$readme" "$1" |
        sed -e "s#C:\\\\\\(KESTRAN\\|BBS\\)#${dos_scratch//\\/\\\\}\\\\\\1#g" -e 's/$/\r/'
}
# cmd runs a batch file in the scratch directory; its status.
run_batch() {
    (cd "$scratch" && setsid -w "$wine" cmd /c "$(dos "$1")" "${@:2}" </dev/null >"$1.out" 2>&1)
}

# Steps 1 to 4: the shared list, each node's directory, link and
# KESTRAN.CFG (node 2 as the README says: NODE2 in place of NODE1), and
# the batch file.
block 'type nul > C:\KESTRAN\KESTRAN.DAT' >"$scratch/list.bat"
run_batch "$scratch/list.bat" || fail "making the list failed: $(cat "$scratch/list.bat.out")"
for node in NODE1 NODE2; do
    block 'mkdir C:\KESTRAN\NODE1' | sed "s/NODE1/$node/g" >"$scratch/$node.bat"
    run_batch "$scratch/$node.bat" || fail "the $node directory and link failed: $(cat "$scratch/$node.bat.out")"
    block 'C:\BBS\NODE1\DOOR.SYS' | sed "s/NODE1/$node/g" >"$folder/$node/KESTRAN.CFG"
done
[ "$(stat -c %i "$folder/KESTRAN.DAT")" = "$(stat -c %i "$folder/NODE2/KESTRAN.DAT")" ] ||
    fail "node 2's KESTRAN.DAT is not a link to the shared list"
block '@echo off' >"$folder/KESTRAN.BAT"
grep -qF "$dos_scratch\\KESTRAN\\NODE%1" "$folder/KESTRAN.BAT" || fail "the batch file does not name the scratch folder"

# The host writes a DOOR.SYS for each node: two callers with one number.
printf '%s\r\n' COM1: 38400 8 1 19200 Y Y Y Y 'JANE Q CALLER' 'SPRINGFIELD, OR' 555-0142 >"$scratch/BBS/NODE1/DOOR.SYS"
printf '%s\r\n' COM1: 38400 8 1 19200 Y Y Y Y 'BOB BAKER' 'EUGENE, OR' 555-0142 >"$scratch/BBS/NODE2/DOOR.SYS"
# Step 5, the check of node 1.
block 'cd /d C:\KESTRAN\NODE1' >"$scratch/check.bat"
run_batch "$scratch/check.bat" || fail "the check of node 1 found a problem: $(cat "$scratch/check.bat.out")"
grep -q "no problem found" "$scratch/check.bat.out" || fail "the check of node 1 said: $(cat "$scratch/check.bat.out")"

# The host's runs, each after a command that left ERRORLEVEL 1.
printf '%s\r\n' '@echo off' 'cmd /c exit 1' 'if not errorlevel 1 echo ERRORLEVEL WAS NOT SET' \
    "call $(dos "$folder/KESTRAN.BAT") %1" 'exit /b %errorlevel%' >"$scratch/host.bat"
for node in 1 2 7; do
    status=0
    run_batch "$scratch/host.bat" "$node" || status=$?
    [ "$status" -eq 0 ] || fail "KESTRAN.BAT $node ended with status $status: $(cat "$scratch/host.bat.out")"
    [ ! -s "$scratch/host.bat.out" ] || fail "KESTRAN.BAT $node wrote: $(cat "$scratch/host.bat.out")"
done
grep -q "NO DUPLICATE NUMBER FOUND" "$folder/NODE1/KESTRAN.LOG" || fail "KESTRAN.LOG of node 1 lacks the run"
grep -q "DUPLICATE PHONE NUMBER!!" "$folder/NODE2/KESTRAN.LOG" || fail "KESTRAN.LOG of node 2 lacks the catch"
printf '555-0142 JANE Q CALLER Calling From SPRINGFIELD, OR\r\n' | cmp -s - "$folder/KESTRAN.DAT" ||
    fail "the shared list does not hold node 1's caller alone: $(cat -A "$folder/KESTRAN.DAT")"
printf 'BOB BAKER\r\n' | cmp -s - "$folder/JOKER.DAT" || fail "JOKER.DAT does not hold node 2's catch"
[ "$(find "$scratch" -name KESTRAN.LOG | wc -l)" -eq 2 ] || fail "a run for the missing node 7 left a log"

# README.TXT's --add line, with its cmd quoting, typed in node 1's directory.
{ printf 'cd /d %s\\KESTRAN\\NODE1\r\n' "$dos_scratch"
  block 'C:\KESTRAN\kestran.exe --add 555-0142 "Bob Baker" "Eugene, OR"'; } >"$scratch/add.bat"
grep -qF -- "$dos_scratch\\KESTRAN\\kestran.exe --add 555-0142 \"Bob Baker\"" "$scratch/add.bat" ||
    fail "add.bat does not hold README.TXT's line"
run_batch "$scratch/add.bat" || fail "README.TXT's --add failed: $(cat "$scratch/add.bat.out")"
grep -qF "KESTRAN.DAT: added 555-0142 Bob Baker Calling From Eugene, OR" "$scratch/add.bat.out" ||
    fail "README.TXT's --add said: $(cat "$scratch/add.bat.out")"
printf '%s\r\n' '555-0142 JANE Q CALLER Calling From SPRINGFIELD, OR' '555-0142 Bob Baker Calling From Eugene, OR' |
    cmp -s - "$folder/KESTRAN.DAT" || fail "README.TXT's --add did not append Bob's record with its fields as quoted"
echo "README.TXT's steps and KESTRAN.BAT after ERRORLEVEL 1: node 1 recorded, node 2 caught, missing node skipped; --add as README.TXT quotes it"

#!/usr/bin/env bash
# The README's KESTRAN.BAT, taken from README.md as it stands, run by cmd
# under wine as a host runs it: for a node that exists, the run's lines go
# to the node's KESTRAN.LOG and the caller is recorded; for a missing node
# nothing runs; both end with status 0. C:\KESTRAN is a scratch folder,
# reached through wine's Z: drive.
#   batch-file.sh WINDOWS_KESTRAN WINE
set -euo pipefail
windows=$(realpath "$1") wine=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-batch-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

folder=$scratch/KESTRAN
mkdir -p "$folder/NODE1"
cp "$windows" "$folder/kestran.exe"
cp -R "$here/../../example/board/." "$folder/NODE1"
cp "$folder/NODE1/KESTRAN.DAT" "$scratch/list-before"
dos_folder="Z:$(printf '%s' "$folder" | tr / '\\')"
bash "$here/../support/readme-block.sh" "$here/../../README.md" '@echo off' |
    sed -e "s#C:\\\\KESTRAN#${dos_folder//\\/\\\\}#g" -e 's/$/\r/' >"$folder/KESTRAN.BAT"
grep -qF "$dos_folder\\NODE%1" "$folder/KESTRAN.BAT" || fail "the batch file does not name the scratch folder"

for node in 1 7; do
    status=0
    (cd "$scratch" && setsid -w "$wine" cmd /c "$dos_folder\\KESTRAN.BAT" "$node" </dev/null >"$scratch/out.$node" 2>&1) ||
        status=$?
    [ "$status" -eq 0 ] || fail "KESTRAN.BAT $node ended with status $status: $(cat "$scratch/out.$node")"
done
grep -q "NO DUPLICATE NUMBER FOUND" "$folder/NODE1/KESTRAN.LOG" || fail "KESTRAN.LOG of node 1 lacks the run"
[ "$(grep -c $'\r$' "$folder/NODE1/KESTRAN.DAT")" -eq $(($(grep -c $'\r$' "$scratch/list-before") + 1)) ] ||
    fail "node 1's caller was not recorded"
[ "$(find "$scratch" -name KESTRAN.LOG | wc -l)" -eq 1 ] || fail "a run for the missing node 7 left a log"
echo "KESTRAN.BAT from the README: node 1 recorded, missing node skipped, status 0 both times"

#!/usr/bin/env bash
# The README's KESTRAN.BAT, taken from README.md as it stands, run by cmd
# under wine as a host runs it: for a node that exists, the run's lines go
# to the node's KESTRAN.LOG and the caller is recorded; for a missing node
# nothing runs; both end with status 0. Then README.TXT's --add line, as
# its cmd quoting stands, adds a record with the fields it quotes.
# C:\KESTRAN is a scratch folder, reached through wine's Z: drive.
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

# README.TXT's --add line, with its cmd quoting, typed in node 1's directory.
{ printf 'cd /d %s\\NODE1\r\n' "$dos_folder"
  bash "$here/../support/readme-block.sh" "$here/../../docs/windows/README.TXT" \
      'C:\KESTRAN\kestran.exe --add 555-0142 "Bob Baker" "Eugene, OR"' |
      sed -e "s#C:\\\\KESTRAN#${dos_folder//\\/\\\\}#g" -e 's/$/\r/'; } >"$folder/ADD.BAT"
grep -qF -- "$dos_folder\\kestran.exe --add 555-0142 \"Bob Baker\"" "$folder/ADD.BAT" ||
    fail "ADD.BAT does not hold README.TXT's line"
(cd "$scratch" && setsid -w "$wine" cmd /c "$dos_folder\\ADD.BAT" </dev/null >"$scratch/out.add" 2>&1) ||
    fail "README.TXT's --add ended with status $?: $(cat "$scratch/out.add")"
grep -qF "KESTRAN.DAT: added 555-0142 Bob Baker Calling From Eugene, OR" "$scratch/out.add" ||
    fail "README.TXT's --add said: $(cat "$scratch/out.add")"
[ "$(tail -c 44 "$folder/NODE1/KESTRAN.DAT")" = $'555-0142 Bob Baker Calling From Eugene, OR\r' ] ||
    fail "README.TXT's --add did not append Bob's record with its fields as quoted"
echo "KESTRAN.BAT from the README: node 1 recorded, missing node skipped, status 0 both times; --add as README.TXT quotes it"

#!/usr/bin/env bash
# The ZIP's SETUP.BAT, run by cmd under wine in a scratch KESTRAN folder
# beside kestran.exe: two nodes with their KESTRAN.CFG and hard links to the
# list, README.TXT's KESTRAN.BAT for that folder, and the check of each node
# (exit 1: no host has written a drop file yet); a caller recorded through
# the batch file it made; a second run that keeps every file; WWIV's preset;
# and the arguments it refuses before it makes anything.
#   setup-batch.sh WINDOWS_KESTRAN SETUP_BAT WINE
set -euo pipefail
windows=$(realpath "$1") setup=$(realpath "$2") wine=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-setupbat-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
dos() { printf 'Z:%s' "$1" | tr / '\\'; }
# setup FOLDER ARGUMENT...: SETUP.BAT in a KESTRAN folder of its own; its status.
setup() {
    local folder=$1
    shift
    mkdir -p "$folder"
    cp "$windows" "$folder/kestran.exe"
    cp "$setup" "$folder/SETUP.BAT"
    (cd "$scratch" && setsid -w "$wine" cmd /c "$(dos "$folder")\\SETUP.BAT" "$@" </dev/null >"$folder.out" 2>&1)
}

folder=$scratch/KESTRAN
status=0
setup "$folder" 2 || status=$?
[ "$status" -eq 1 ] || fail "SETUP.BAT 2 exited $status, not 1 for the missing drop files: $(cat "$folder.out")"
for node in NODE1 NODE2; do
    printf '%s\r\n' TRIBBS.SYS '..\JOKER.DAT' '..\CALLERS.LOG' '..\SYSOP.BBS' | cmp -s - "$folder/$node/KESTRAN.CFG" ||
        fail "$node's KESTRAN.CFG: $(cat -A "$folder/$node/KESTRAN.CFG")"
    [ "$(stat -c %i "$folder/$node/KESTRAN.DAT")" = "$(stat -c %i "$folder/KESTRAN.DAT")" ] ||
        fail "$node's KESTRAN.DAT is not a link to the shared list"
    grep -q "== kestran --check in .*\\\\$node" "$folder.out" || fail "no check of $node: $(cat "$folder.out")"
done
[ "$(grep -c '^PROBLEM' "$folder.out")" -eq 2 ] && [ "$(grep -c '^PROBLEM drop file TRIBBS.SYS: not found' "$folder.out")" -eq 2 ] ||
    fail "the checks found more than the missing drop files: $(cat "$folder.out")"
# The batch file is README.TXT's, for this folder.
bash "$here/../support/readme-block.sh" "$here/../../docs/windows/README.TXT" '@echo off' |
    sed -e "s#C:\\\\KESTRAN#$(dos "$folder" | sed 's/\\/\\\\/g')#g" -e 's/$/\r/' | cmp -s - "$folder/KESTRAN.BAT" ||
    fail "KESTRAN.BAT is not README.TXT's batch file: $(cat -A "$folder/KESTRAN.BAT")"

# A caller on node 1, through that batch file.
printf '%s\r\n' BBS 'Jane Q. Caller' 38400 N 0 10 Y 555-0142 'Springfield, OR' ANSI >"$folder/NODE1/TRIBBS.SYS"
(cd "$scratch" && setsid -w "$wine" cmd /c "$(dos "$folder")\\KESTRAN.BAT" 1 </dev/null >/dev/null 2>&1) ||
    fail "KESTRAN.BAT 1 did not end with status 0"
printf '%s\r\n' '555-0142 Jane Q. Caller Calling From Springfield, OR' | cmp -s - "$folder/KESTRAN.DAT" ||
    fail "the caller was not recorded: $(cat -A "$folder/KESTRAN.DAT")"

# Again, over what the first run made: nothing changes.
(cd "$folder" && find . -exec stat -c '%n %s %i' {} + | sort && cat NODE*/KESTRAN.CFG KESTRAN.BAT) >"$scratch/before"
setup "$folder" 2 || true
grep -q '^nothing made: every file was there already' "$folder.out" && ! grep -q '^made' "$folder.out" ||
    fail "the second run made files: $(cat "$folder.out")"
(cd "$folder" && find . -exec stat -c '%n %s %i' {} + | sort && cat NODE*/KESTRAN.CFG KESTRAN.BAT) |
    cmp -s - "$scratch/before" || fail "the second run changed a file"

# WWIV's preset, with the node number in line 1.
setup "$scratch/WWIV/KESTRAN" 3 wwiv || true
[ "$(sed -n 1p "$scratch/WWIV/KESTRAN/NODE3/KESTRAN.CFG")" = $'C:\\WWIV\\E\\3\\TEMP\\DOOR.SYS\r' ] &&
    [ "$(sed -n 4p "$scratch/WWIV/KESTRAN/NODE3/KESTRAN.CFG")" = $'C:\\WWIV\\GFILES\\SL255.ANS\r' ] ||
    fail "WWIV's node 3: $(cat -A "$scratch/WWIV/KESTRAN/NODE3/KESTRAN.CFG")"

# What it refuses.
for arguments in "" "0" "x"; do
    status=0
    setup "$scratch/REFUSED/KESTRAN" $arguments || status=$?
    [ "$status" -eq 2 ] && grep -q '^Usage: SETUP.BAT' "$scratch/REFUSED/KESTRAN.out" && [ ! -e "$scratch/REFUSED/KESTRAN/KESTRAN.DAT" ] ||
        fail "SETUP.BAT $arguments: exited $status: $(cat "$scratch/REFUSED/KESTRAN.out")"
done
echo "SETUP.BAT under wine: two nodes, README.TXT's batch file, a caller, a second run, WWIV's preset and refusals OK"

#!/usr/bin/env bash
# The example board run by the Linux kestran and by kestran.exe under wine:
# the same screen output and the same files, byte for byte, once the clock's
# digits (date and time of day) are masked.
#   same-as-linux.sh LINUX_KESTRAN WINDOWS_KESTRAN WINE
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2") wine=$3
here=$(cd "$(dirname "$0")" && pwd)
board=$here/../../example/board
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-same-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Three logons: the example caller (a new number), the same caller again (a
# returning member), then another caller who gives her number (caught).
run_logons() {
    local directory=$1; shift
    cp -R "$board/." "$directory"
    (cd "$directory" && for logon in 1 2 3; do
        [ "$logon" -ne 3 ] ||
            printf '%s\r\n' 'KESTRAN DEMO BBS' 'Bob Baker' 38400 N 0 10 Y 555-0142 'Eugene, OR' ANSI >NODE1/TRIBBS.SYS
        setsid -w "$@" >"output.$logon" 2>"errors.$logon" </dev/null
    done)
}
mkdir "$scratch/linux" "$scratch/windows"
run_logons "$scratch/linux" "$linux"
run_logons "$scratch/windows" "$wine" "$windows"

mask() { sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/MM-DD-YYYY/g; s/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g' "$1"; }
status=0
for side in linux windows; do
    for file in $(cd "$scratch/$side" && find . -type f | sort); do
        mask "$scratch/$side/$file" >"$scratch/$side/$file.masked"
    done
done
listing() { (cd "$1" && find . -type f ! -name '*.masked' | sort); }
if [ "$(listing "$scratch/linux")" != "$(listing "$scratch/windows")" ]; then
    echo "the two builds left different files:"; diff <(listing "$scratch/linux") <(listing "$scratch/windows") || true
    status=1
fi
for file in $(listing "$scratch/linux"); do
    if ! cmp -s "$scratch/linux/$file.masked" "$scratch/windows/$file.masked"; then
        echo "differs: $file"; diff <(cat -A "$scratch/linux/$file.masked") <(cat -A "$scratch/windows/$file.masked") | head -20 || true
        status=1
    fi
done
# The runs must have done their work, not failed alike.
grep -q "KNOWN CALLER" "$scratch/windows/output.2" || { echo "her next logon was not known"; status=1; }
grep -q "DUPLICATE PHONE NUMBER" "$scratch/windows/output.3" || { echo "the other caller was not caught"; status=1; }
[ -s "$scratch/windows/errors.1" ] && { echo "kestran.exe wrote to standard error"; status=1; }
[ $status -eq 0 ] && echo "kestran.exe under wine left the same output and files as the Linux build"
exit $status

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

# Two logons of the example caller: a new number, then the same again.
run_twice() {
    local directory=$1; shift
    cp -R "$board/." "$directory"
    (cd "$directory" && for logon in 1 2; do setsid -w "$@" >"output.$logon" 2>"errors.$logon" </dev/null; done)
}
mkdir "$scratch/linux" "$scratch/windows"
run_twice "$scratch/linux" "$linux"
run_twice "$scratch/windows" "$wine" "$windows"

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
grep -q "DUPLICATE PHONE NUMBER" "$scratch/windows/output.2" || { echo "the second logon was not caught"; status=1; }
[ -s "$scratch/windows/errors.1" ] && { echo "kestran.exe wrote to standard error"; status=1; }
[ $status -eq 0 ] && echo "kestran.exe under wine left the same output and files as the Linux build"
exit $status

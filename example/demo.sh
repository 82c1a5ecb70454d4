#!/usr/bin/env bash
# Runs kestran three times on a scratch copy of the example board: a new
# caller (recorded), the same caller again (a returning member: nothing is
# written), and another caller who gives her number (caught as a second
# account). The example board itself is never written to.
#
# In a source checkout it first installs what building needs when it is
# missing (Debian packages) and builds kestran in build/; an installed copy
# runs the installed kestran from the PATH. KESTRAN=path runs that binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ -n "${KESTRAN:-}" ]; then
    binary=$KESTRAN
elif [ -f "$root/CMakeLists.txt" ] && [ -f "$root/tools/debian-packages.sh" ]; then
    source "$root/tools/debian-packages.sh"
    need_debian_packages "${kestran_build_packages[@]}" || exit 1
    cmake -S "$root" -B "$root/build"
    cmake --build "$root/build" --target kestran -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
    binary=$root/build/kestran
else
    binary=$(command -v kestran) || { echo "kestran is not on the PATH" >&2; exit 1; }
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-example-XXXXXX")
cp -R "$here/board/." "$scratch"
cd "$scratch"

# Each run clears the screen it belongs to; without a controlling terminal
# (setsid) the runs stay readable one after the other.
run() { setsid -w "$binary" | cat; }

echo "== First logon of Jane Q. Caller (a new number) =="
run
echo "== Her next logon (a returning member) =="
run
echo "== Bob Baker signs up with her number (a second account) =="
printf '%s\r\n' 'KESTRAN DEMO BBS' 'Bob Baker' 38400 N 0 10 Y 555-0142 'Eugene, OR' ANSI >NODE1/TRIBBS.SYS
run
for file in KESTRAN.DAT JOKER.DAT CALLERS.LOG SYSOP.BBS; do
    echo "== $file =="
    cat -v "$file"
done
echo "== The example board is left in $scratch =="

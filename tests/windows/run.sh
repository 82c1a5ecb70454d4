#!/usr/bin/env bash
# The Windows suite: cross-builds kestran.exe and the tests with MinGW-w64
# and runs them under wine through CTest, together with the checks that
# compare it with the Linux build in build/ (run after the Linux suite).
# Installs the cross compiler, wine and GoogleTest's sources when missing
# (as root, from Debian's archive).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc 2>/dev/null || echo 2)

packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest mandoc bsdextrautils unzip python3 tmux)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${missing[@]}"
fi

linux_kestran=$PWD/build/kestran
[ -x "$linux_kestran" ] || { echo "build the Linux suite first (build/kestran)"; exit 1; }

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKESTRAN_LINUX_BINARY="$linux_kestran"
cmake --build build-win -j "$jobs"

# wine's background services must be up before CTest starts, or it waits
# on them for ever; -p keeps the server running between the tests.
export WINEDEBUG=-all
wineserver -p >/dev/null 2>&1 || true  # fails when one is running already
wineboot -i >/dev/null 2>&1
status=0
ctest --test-dir build-win --output-on-failure -j "$jobs" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status

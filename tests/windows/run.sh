#!/usr/bin/env bash
# The Windows suite: cross-builds kestran.exe and the tests with MinGW-w64
# and runs them under wine through CTest, together with the checks that
# compare it with the Linux build in build/ (run after the Linux suite).
# Installs the cross compiler, wine and GoogleTest's sources when missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

# The cross compiler, wine, GoogleTest's sources and the tools the checks
# use, on top of what the Linux suite installed (tests/run-all.sh has asked
# for them all at once already).
source tools/debian-packages.sh
need_debian_packages "${kestran_windows_packages[@]}" "${kestran_windows_test_packages[@]}" || exit 1

linux_kestran=$PWD/build/kestran
[ -x "$linux_kestran" ] || { echo "build the Linux suite first (build/kestran)"; exit 1; }

# wine's own diagnostics stay quiet unless WINEDEBUG asks for them: in the
# build too, where finding the GoogleTest tests runs them under wine.
export WINEDEBUG=${WINEDEBUG:--all}
# The build's own wine prefix, as the tests' wine (build-win/wine) takes it:
# another tree's suite stopping its wine server leaves this one running.
export WINEPREFIX=${WINEPREFIX:-$PWD/build-win/wine-prefix}
mkdir -p build-win
# wine's background services must be up before the build finds the tests,
# or it waits on them for ever (CTest starts them itself for the tests, with
# tests/windows/wine-services.sh); -p keeps the server running.
wineserver -p >/dev/null 2>&1 || true  # fails when one is running already
wineboot -i >/dev/null 2>&1
# Every option that sets the build's kind is given, so that a build-win/
# configured otherwise before is set right instead of trusted.
# --no-warn-unused-cli: a configured build-win/ has its toolchain already.
cmake --no-warn-unused-cli -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKESTRAN_REQUIRE_TESTS=ON \
    -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAN_SANITIZE=OFF -DKESTRAN_FUZZ=OFF \
    -DKESTRAN_BENCHMARKS=OFF -DKESTRAN_LINUX_BINARY="$linux_kestran"
cmake --build build-win -j "$jobs"

status=0
ctest --test-dir build-win --output-on-failure -j "$jobs" --output-junit junit.xml || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status

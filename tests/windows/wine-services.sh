#!/bin/sh
# Starts wine's server and background services in the tests' prefix before
# CTest runs the first test: a service that the first test's wine started
# would keep that test's output open, and CTest would wait for it for ever.
# Run by CTest itself (CTestCustom.cmake in the build directory), so that
# any ctest in build-win/ finds wine ready. The server stays a minute after
# its last program ends, then stops with its services; it is not stopped
# after the tests, which would stop those of another ctest in the same
# build directory.
#
# Usage: wine-services.sh PREFIX WINE
# PREFIX is the build's own prefix, used when WINEPREFIX is not set, as the
# tests' wine takes it.
set -u
prefix=$1 wine=$2
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
wineserver -p60 >/dev/null 2>&1 # fails when one is running already
"$wine" wineboot -i </dev/null >/dev/null 2>&1
exit 0

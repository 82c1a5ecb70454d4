#!/bin/sh
# Starts wine's server and background services in the tests' prefix before
# CTest runs a test, and stops them after the last: a service that the
# first test's wine started would keep that test's output open, and CTest
# would wait for it for ever. Run by CTest itself (CTestCustom.cmake in the
# build directory), so that any ctest in build-win/ finds wine ready.
#
# Usage: wine-services.sh start|stop PREFIX WINE
# PREFIX is the build's own prefix, used when WINEPREFIX is not set, as the
# tests' wine takes it.
set -u
action=$1 prefix=$2 wine=$3
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
case $action in
start)
    wineserver -p >/dev/null 2>&1 # fails when one is running already
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    ;;
stop) wineserver -k >/dev/null 2>&1 ;;
esac
exit 0

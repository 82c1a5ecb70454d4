#!/usr/bin/env bash
# A real WWIV board: builds WWIV from its published sources, makes a fresh
# board, sets Kestran up on it with the commands of docs/hosts.md, then lets
# four callers log on over telnet on 127.0.0.1: Jane, new; Bob with her
# number, caught; Carol, new; Jane again, known. Each node's --check runs
# while a caller is on line and must find no problem.
#
# The sources are not part of Kestran and not fetched here: the test skips,
# saying so, unless KESTRAN_HOST_SOURCES names a directory holding wwiv/, a
# checkout of github.com/wwivbbs/wwiv with its submodule deps/my_basic. This
# skip is no failure under CI=true either: CI has no sources to build.
#
# Usage: wwiv-board.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
wwiv=${KESTRAN_HOST_SOURCES:+$KESTRAN_HOST_SOURCES/wwiv}
[ -n "$wwiv" ] || skip "no host sources: KESTRAN_HOST_SOURCES is not set (a directory with wwiv/ from github.com/wwivbbs/wwiv)"
[ -f "$wwiv/CMakeLists.txt" ] && [ -f "$wwiv/bbs/lilo.cpp" ] || skip "$wwiv holds no WWIV sources"
[ -f "$wwiv/deps/my_basic/core/my_basic.c" ] || skip "$wwiv/deps/my_basic is empty: WWIV's submodule is missing"
# WWIV's libraries from Debian instead of its vcpkg submodule.
for package in libcereal-dev libfmt-dev libcpp-httplib-dev nlohmann-json3-dev rapidjson-dev libncurses-dev python3 unzip; do
    dpkg -s "$package" >/dev/null 2>&1 || skip "WWIV's build needs the Debian package $package"
done
block() { bash "$source/tests/support/readme-block.sh" "$source/docs/hosts.md" "$1"; }

# WWIV's own build, kept between runs beside its sources. Debian's cereal
# leaves out the rapidjson it bundles, so its headers are put back in place.
wwiv_build=${KESTRAN_HOST_BUILD:-$KESTRAN_HOST_SOURCES/build}/wwiv
mkdir -p "$wwiv_build/shim/cereal/external"
ln -sfn /usr/include/rapidjson "$wwiv_build/shim/cereal/external/rapidjson"
if [ ! -x "$wwiv_build/bbs/bbs" ] || [ ! -x "$wwiv_build/wwivconfig/wwivconfig" ]; then
    echo "Building WWIV in $wwiv_build (some minutes the first time)"
    cmake -S "$wwiv" -B "$wwiv_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=/dev/null \
        -DWWIV_BUILD_TESTS=OFF -DWWIV_SSH_CRYPTLIB=OFF -DWWIV_INSTALL=OFF \
        -DCMAKE_CXX_FLAGS="-I$wwiv_build/shim" -DCMAKE_CXX_STANDARD_LIBRARIES=-lcpp-httplib >"$wwiv_build/configure.log" 2>&1 ||
        { tail -20 "$wwiv_build/configure.log" >&2; fail "WWIV's cmake failed (see $wwiv_build/configure.log)"; }
    cmake --build "$wwiv_build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target bbs wwivconfig >"$wwiv_build/build.log" 2>&1 ||
        { grep -m 5 -A 3 'error' "$wwiv_build/build.log" >&2; fail "WWIV's build failed (see $wwiv_build/build.log)"; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-wwiv-XXXXXX")
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
chmod 755 "$work"
# The BBS runs as nobody when the test runs as root, as a BBS runs as a
# user of its own; otherwise as the user running the test.
as_bbs() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
# The same, in place of the (background) shell that calls it, so that its
# PID is the program's.
exec_as_bbs() { if [ "$(id -u)" -eq 0 ]; then exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else exec "$@"; fi; }

# A fresh board, as WWIV's installer makes one: wwivconfig creates the data
# files, and WWIV's install/ directory holds what its ZIP files would.
bbsdir=$work/opt/wwiv
mkdir -p "$bbsdir"
cp "$wwiv_build/bbs/bbs" "$wwiv_build/wwivconfig/wwivconfig" "$bbsdir/"
[ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$work/opt"
(cd "$bbsdir" && TERM=xterm as_bbs script -qec "./wwivconfig --initialize" /dev/null >"$work/initialize.log" 2>&1) ||
    { tail -c 2000 "$work/initialize.log" >&2; fail "wwivconfig --initialize failed"; }
[ -f "$bbsdir/config.json" ] || fail "wwivconfig --initialize made no config.json"
# The first caller becomes user 1, the sysop, whose logon asks for it.
WWIV_SYSTEM_PASSWORD=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["config"]["systempw"])' "$bbsdir/config.json")
export WWIV_SYSTEM_PASSWORD
as_bbs sh -c "cd '$bbsdir' && cp -n '$wwiv'/install/inifiles/* . && cp -rn '$wwiv'/install/gfiles/. gfiles/ &&
    cp -rn '$wwiv'/install/data/. data/ && cp -rn '$wwiv'/install/menus/. menus/ && mkdir -p scripts data/regions data/zip-city &&
    cp -rn '$wwiv'/install/scripts/. scripts/ && cp -rn '$wwiv'/install/regions/. data/regions/ &&
    cp -rn '$wwiv'/install/zip-city/. data/zip-city/"

# Kestran, installed as the README says, and set up with hosts.md's commands
# (the scratch root's paths given, the install's bin in the script's PATH).
DESTDIR=$work/inst cmake --install "$build" --prefix /usr/local >"$work/install.log"
export PATH=$work/inst/usr/local/bin:$PATH
status=0
block "   kestran-setup --host wwiv --nodes 4" | sed "s#\$# --nodes 2 --dir $work/srv/kestran --bbs-dir $bbsdir#" |
    sh >"$work/setup.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/setup.log" >&2; fail "kestran-setup exited $status, not 1 for the drop files a fresh board lacks"; }
kestran_dir=$work/srv/kestran
sed -i "s#^PATH=#PATH=$work/inst/usr/local/bin:#" "$kestran_dir/kestran.sh"
logon_cmd=$(block "   LOGON_CMD = /srv/kestran/kestran.sh %N" | sed "s#/srv/kestran#$kestran_dir#; s/^ *//")
as_bbs sed -i "/^\[WWIV\]/a $logon_cmd" "$bbsdir/wwiv.ini"
grep -qxF "$logon_cmd" "$bbsdir/wwiv.ini" || fail "LOGON_CMD is not in wwiv.ini"

# Two nodes on two telnet ports, each connection handed to WWIV's bbs as
# its wwivd would.
port=$((20000 + RANDOM % 20000))
for node in 1 2; do
    (exec_as_bbs /usr/bin/python3 "$source/tests/hosts/wwiv-listen.py" $((port + node)) "$node" "$bbsdir" </dev/null >/dev/null 2>&1) &
    pids+=($!)
done
sleep 1
# What the callers and their checks write, the BBS user's.
out=$work/out
mkdir "$out"
[ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$out"
check() { echo "cd $kestran_dir/node$1 && $(command -v kestran) --check >$out/check.$1 2>&1; echo \$? >$out/check.$1.status"; }
# A caller; when one fails, the end of what WWIV showed it, escapes taken out.
caller() {
    as_bbs /usr/bin/python3 "$source/tests/hosts/wwiv-caller.py" "$@" && return
    tail -c 1500 "$2" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -s '\n' >&2
    return 1
}
run_of() { tail -c +$(($2 + 1)) "$kestran_dir/node$1/kestran.log" 2>/dev/null; }
size() { stat -c %s "$kestran_dir/node$1/kestran.log" 2>/dev/null || echo 0; }

before=$(size 1)
caller $((port + 1)) "$out/jane.1.txt" "$kestran_dir/node1/kestran.log" new "Jane Caller" 5035550142 97477 "$out/jane.pw" ||
    fail "Jane's first logon"
run_of 1 "$before" | grep -q "NO DUPLICATE NUMBER FOUND" || fail "Jane's first logon was not recorded: $(run_of 1 "$before")"
before=$(size 2)
caller $((port + 2)) "$out/bob.txt" "$kestran_dir/node2/kestran.log" new "Bob Baker" 5035550142 97401 "$out/bob.pw" ||
    fail "Bob's logon"
run_of 2 "$before" | grep -q "DUPLICATE PHONE NUMBER!!" || fail "Bob with Jane's number was not caught: $(run_of 2 "$before")"
before=$(size 1)
caller $((port + 1)) "$out/carol.txt" "$kestran_dir/node1/kestran.log" new "Carol Dee" 5415550199 97401 "$out/carol.pw" \
    "$(check 1)" || fail "Carol's logon"
run_of 1 "$before" | grep -q "NO DUPLICATE NUMBER FOUND" || fail "Carol was not recorded as new: $(run_of 1 "$before")"
before=$(size 2)
caller $((port + 2)) "$out/jane.2.txt" "$kestran_dir/node2/kestran.log" known "Jane Caller" "$out/jane.pw" "$(check 2)" ||
    fail "Jane's second logon"
run_of 2 "$before" | grep -q "KNOWN CALLER" || fail "Jane was not known at her next logon: $(run_of 2 "$before")"

grep -a -c "Calling From" "$kestran_dir/KESTRAN.DAT" | grep -qx 2 || fail "KESTRAN.DAT is not Jane's and Carol's: $(cat -A "$kestran_dir/KESTRAN.DAT")"
printf 'Bob Baker\r\n' | cmp -s - "$kestran_dir/JOKER.DAT" || fail "JOKER.DAT is not Bob: $(cat -A "$kestran_dir/JOKER.DAT")"
grep -q "ATTENTION SYSOP" "$bbsdir/gfiles/sl255.ans" || fail "the sysop's logon screen has no notice"
for node in 1 2; do
    [ "$(cat "$out/check.$node.status")" = 0 ] && grep -q "no problem found" "$out/check.$node" ||
        { cat "$out/check.$node" >&2; fail "--check on node $node with a caller on line found a problem"; }
done
cat "$out/check.1" "$out/check.2" "$kestran_dir/KESTRAN.DAT" "$kestran_dir/CALLERS.LOG"
echo "WWIV: fresh board, kestran-setup, four callers over telnet (new, caught, new, known), --check on both nodes OK"

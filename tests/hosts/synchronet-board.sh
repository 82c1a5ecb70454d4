#!/usr/bin/env bash
# A real Synchronet board, from its published sources when
# KESTRAN_HOST_SOURCES names a directory holding sbbs/ (a checkout of
# github.com/SynchronetBBS/sbbs with its vendored archives): builds jsexec,
# makes a fresh board from the sources' ctrl/, exec/ and text/, sets Kestran
# up with the commands of docs/hosts.md (kestran-setup, then jsexec
# install-xtrn) and reads what Synchronet's installer wrote into
# ctrl/xtrn.ini and ctrl/main.ini.
#
# Without the sources, or with sources whose vendored JavaScript engine or
# cryptlib archive is missing (a snapshot without its large files), it
# skips and says so; under CI=true too, since CI has no sources to build.
# The telnet callers of the WWIV test are not written for Synchronet: no
# Synchronet was built where this test was written, so it ends by saying so.
#
# Usage: synchronet-board.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
sbbs=${KESTRAN_HOST_SOURCES:+$KESTRAN_HOST_SOURCES/sbbs}
[ -n "$sbbs" ] || skip "no host sources: KESTRAN_HOST_SOURCES is not set (a directory with sbbs/ from github.com/SynchronetBBS/sbbs)"
[ -f "$sbbs/src/sbbs3/GNUmakefile" ] && [ -f "$sbbs/exec/install-xtrn.js" ] || skip "$sbbs holds no Synchronet sources"
for archive in libmozjs.tgz cryptlib.zip; do
    [ -s "$sbbs/3rdp/dist/$archive" ] ||
        skip "Synchronet's sources lack 3rdp/dist/$archive, which its build unpacks (a snapshot without its large files)"
done
for package in libarchive-dev libncurses-dev libnspr4-dev pkgconf unzip patch perl python3; do
    dpkg -s "$package" >/dev/null 2>&1 || skip "Synchronet's build needs the Debian package $package"
done
block() { bash "$source/tests/support/readme-block.sh" "$source/docs/hosts.md" "$1"; }

make -C "$sbbs/src/sbbs3" RELEASE=1 -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >"$sbbs/kestran-build.log" 2>&1 ||
    { grep -m 5 -A 3 'rror' "$sbbs/kestran-build.log" >&2; fail "Synchronet's build failed (see $sbbs/kestran-build.log)"; }
jsexec=$(find "$sbbs/src/sbbs3" -path '*exe.release*' -name jsexec -type f | head -n 1)
[ -x "$jsexec" ] || fail "Synchronet's build made no jsexec"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-sbbs-XXXXXX")
trap 'rm -rf "$work"' EXIT
board=$work/sbbs
mkdir -p "$board"
cp -r "$sbbs/ctrl" "$sbbs/exec" "$sbbs/text" "$board/"
DESTDIR=$work/inst cmake --install "$build" --prefix /usr/local >"$work/install.log"
export PATH=$work/inst/usr/local/bin:$PATH
block "   kestran-setup --host synchronet --nodes 4" | sed "s#\$# --dir $work/srv/kestran --bbs-dir $board --user $(id -un)#" |
    sh >"$work/setup.log" 2>&1 || true
[ -f "$work/srv/kestran/install-xtrn.ini" ] || { cat "$work/setup.log" >&2; fail "kestran-setup wrote no install-xtrn.ini"; }
install=$(block "   jsexec install-xtrn /srv/kestran" | sed "s#/srv/kestran#$work/srv/kestran#; s/^ *//")
(cd "$board/exec" && SBBSCTRL=$board/ctrl "$jsexec" ${install#jsexec} -auto) >"$work/install-xtrn.log" 2>&1 ||
    { cat "$work/install-xtrn.log" >&2; fail "jsexec install-xtrn failed"; }
section() { sed -n "/^\\[$1\\]/,/^\\[/p" "$2"; }
section prog:MAIN:KESTRAN "$board/ctrl/xtrn.ini" >"$work/section"
[ -s "$work/section" ] || { cat "$work/install-xtrn.log" >&2; fail "xtrn.ini has no [prog:MAIN:KESTRAN]"; }
for setting in "settings=0x4021|16417" "type=11" "event=1" "cmd=$work/srv/kestran/kestran.sh %#"; do
    grep -qE "^[[:space:]]*(${setting//|/|${setting%%=*}=})$" "$work/section" ||
        fail "xtrn.ini's Kestran lacks ${setting%%|*}: $(cat "$work/section")"
done
questions=$(section newuser "$board/ctrl/main.ini" | sed -n 's/^[[:space:]]*questions[[:space:]]*=[[:space:]]*//p')
[ $((questions & 0x8)) -ne 0 ] || fail "main.ini's new users are not asked for their phone: questions=$questions"
skip "Synchronet's installer set Kestran up; the four telnet callers are not written for Synchronet yet"

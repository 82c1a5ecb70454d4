#!/usr/bin/env bash
# kestran.exe under wine on a board whose list or offender file is a Unix
# symbolic link to a file that does not exist, as a mistyped link to the
# shared list leaves it: the step fails, the link stays, and nothing is
# created where it points.
#   links.sh WINDOWS_KESTRAN WINE
set -euo pipefail
windows=$(realpath "$1") wine=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-links-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# link_case NAME FAILURE_LINE: NAME links to SHARED/NAME, which is missing;
# the caller's number is in the list unless the list itself is the link.
link_case() {
    local name=$1 failure=$2 board=$scratch/$1
    mkdir -p "$board/SHARED"
    printf '%s\r\n' TRIBBS.SYS JOKER.DAT CALLERS.LOG SYSOP.ANS >"$board/KESTRAN.CFG"
    printf '%s\r\n' 1 'JOHN SMITH' 3 4 5 6 7 555-0100 ANYTOWN 10 >"$board/TRIBBS.SYS"
    [ "$name" = KESTRAN.DAT ] || printf '%s\r\n' '555-0100 OTHER NAME Calling From ANYTOWN' >"$board/KESTRAN.DAT"
    ln -s "SHARED/$name" "$board/$name"
    (cd "$board" && find . -type f | sort | xargs md5sum) >"$scratch/$name.before"
    (cd "$board" && setsid -w "$wine" "$windows" >"$scratch/$name.output" 2>&1 </dev/null)
    grep -qF -- "$failure" "$scratch/$name.output" || fail "$name: no \"$failure\" line"
    [ -L "$board/$name" ] && [ "$(readlink "$board/$name")" = "SHARED/$name" ] || fail "$name: the link was replaced"
    [ -z "$(ls -A "$board/SHARED")" ] || fail "$name: a file was created through the link"
    # The files before the failing step stay; the offender files written
    # before it are the only new ones.
    case $name in
        KESTRAN.DAT|JOKER.DAT) (cd "$board" && find . -type f | sort | xargs md5sum) |
            cmp -s - "$scratch/$name.before" || fail "$name: the board's files changed" ;;
        CALLERS.LOG) [ -s "$board/JOKER.DAT" ] && [ ! -e "$board/SYSOP.ANS" ] || fail "$name: wrong files left" ;;
        SYSOP.ANS) [ -s "$board/JOKER.DAT" ] && [ -s "$board/CALLERS.LOG" ] || fail "$name: wrong files left" ;;
    esac
}
link_case KESTRAN.DAT 'TRIBBS.SYS NOT FOUND IN PATH SPECIFIED IN KESTRAN.CFG!!!'
link_case JOKER.DAT '| ERROR LOCATING JOKER.DAT !!!     |'
link_case CALLERS.LOG '| ERROR LOCATING CALLERS.LOG !!!   |'
link_case SYSOP.ANS '| ERROR CREATING SYSOP SCREEN !!!  |'
[ $status -eq 0 ] && echo "kestran.exe under wine creates no file through a link to nothing"
exit $status

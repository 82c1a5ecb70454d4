#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a temporary
# root (nothing is installed on the machine) and checks what a sysop gets:
# lintian's verdict, the control fields, that every path lies under /usr,
# that the unpacked program runs on a copy of the packaged example board,
# and that the manual page is clean.
#
# Usage: package-test.sh BUILD_DIR CPACK VERSION
# Exits 77 (skipped) when a tool is missing, except under CI=true, where a
# missing tool is a failure.
set -euo pipefail

build=$1
cpack=$2
version=$3

source "$(dirname "$0")/needs-tools.sh"
need_tools "$cpack" dpkg-deb dpkg-shlibdeps file lintian mandoc man setsid cmp

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package goes to a directory of its own, so this test never meets
# another cpack run in the build tree.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

# lintian: no error or warning, and none of the hardening tags it reports
# only as information (fortify, bind-now, PIE).
lintian_status=0
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 ||
    lintian_status=$?
[ "$lintian_status" -eq 0 ] || { cat "$work/lintian" >&2; fail "lintian exited with status $lintian_status"; }
! grep -E '^[EWI]: .*hardening-' "$work/lintian" >&2 || fail "lintian reports missing hardening"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestran ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Maintainer)" = "Kestran Team <kestran@example.org>" ] || fail "Maintainer is '$(field Maintainer)'"
[[ ", $(field Depends)," =~ ,\ libc6[\ ,] ]] || fail "Depends lacks libc6: '$(field Depends)'"

# Every path under ./usr, and the files a sysop is promised.
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/paths"
outside=$(grep -v -e '^\./$' -e '^\./usr/' "$work/paths" || true)
[ -z "$outside" ] || fail "paths outside /usr: $outside"
for path in ./usr/bin/kestran ./usr/share/man/man1/kestran.1.gz \
            ./usr/bin/kestran-setup ./usr/share/man/man1/kestran-setup.1.gz \
            ./usr/share/kestran/synchronet/install-xtrn.ini \
            ./usr/share/doc/kestran/copyright ./usr/share/doc/kestran/changelog.gz \
            ./usr/share/doc/kestran/README.md ./usr/share/doc/kestran/docs/hosts.md \
            ./usr/share/doc/kestran/docs/pictures/local-screen.png \
            ./usr/share/doc/kestran/docs/pictures/sysop-notice.png \
            ./usr/share/doc/kestran/examples/demo.sh \
            ./usr/share/doc/kestran/examples/board/KESTRAN.CFG \
            ./usr/share/doc/kestran/examples/board/KESTRAN.DAT \
            ./usr/share/doc/kestran/examples/board/NODE1/TRIBBS.SYS; do
    grep -qxF "$path" "$work/paths" || fail "$path is not in the package"
done

dpkg-deb -x "$deb" "$work/root"
kestran=$work/root/usr/bin/kestran
examples=$work/root/usr/share/doc/kestran/examples
[ -x "$kestran" ] || fail "the unpacked kestran is not executable"

# Runs the unpacked kestran in directory $1 with output in $2: no terminal
# (setsid, redirected output), so it cannot touch the one the tests run in.
run() {
    local status=0
    (cd "$1" && setsid -w "$kestran" </dev/null >"$2" 2>"$2.err") || status=$?
    [ "$status" -eq 0 ] || fail "kestran exited with status $status"
    [ ! -s "$2.err" ] || fail "kestran wrote to standard error: $(cat "$2.err")"
}

# Compares a file with the expected bytes on standard input; shows both with
# line ends made visible when they differ.
expect() {
    cat >"$work/expected"
    if ! cmp -s "$work/expected" "$1"; then
        echo "--- expected $1" >&2; cat -A "$work/expected" >&2
        echo "--- actual" >&2; cat -A "$1" >&2
        fail "$1 differs"
    fi
}

dos() { printf '%s\r\n' "$@"; }

header() {
    dos "Kestran V1.1 Kestran Team - kestran@example.org" \
        "=============================================================================" \
        "CHECKING FOR DUPE ACCOUNT......."
}

success_and_credits() {
    dos "" "PERFECT EXECUTION!" "" \
        "Kestran V1.1 by the Kestran Team" "Write to kestran@example.org" \
        "Thanks For Using Kestran..." "" \
        "Copyright (C) 2026 The Kestran Team. Free to use and to share." ""
}

board=$work/board
cp -R "$examples/board" "$board"
cp "$board/KESTRAN.DAT" "$work/list-before"

# The set-up check finds nothing wrong with the example board and changes
# nothing in it.
check_status=0
(cd "$board" && "$kestran" --check </dev/null >"$work/check" 2>&1) || check_status=$?
[ "$check_status" -eq 0 ] || { cat "$work/check" >&2; fail "kestran --check exited with status $check_status"; }
[ "$(tail -n 1 "$work/check")" = "no problem found" ] || fail "kestran --check: $(tail -n 1 "$work/check")"
diff -r "$examples/board" "$board" >/dev/null || fail "kestran --check changed the example board"
[ "$("$kestran" --version)" = "kestran $(field Version | sed 's/-.*//')" ] || fail "kestran --version: $("$kestran" --version)"

# First logon: a new number is added to the list.
run "$board" "$work/first"
{ header; dos "" "NO DUPLICATE NUMBER FOUND.... ADDING NUMBER TO KESTRAN.DAT"; success_and_credits; } |
    expect "$work/first"
{ cat "$work/list-before"; dos "555-0142 Jane Q. Caller Calling From Springfield, OR"; } |
    expect "$board/KESTRAN.DAT"
for name in JOKER.DAT CALLERS.LOG SYSOP.BBS; do
    [ ! -e "$board/$name" ] || fail "a new caller left $name"
done

# Her next logon: a returning member, nothing written.
cp "$board/KESTRAN.DAT" "$work/list-after-first"
run "$board" "$work/again"
{ header; dos "" "KNOWN CALLER.... NUMBER ALREADY IN KESTRAN.DAT"; success_and_credits; } | expect "$work/again"
expect "$board/KESTRAN.DAT" <"$work/list-after-first"
for name in JOKER.DAT CALLERS.LOG SYSOP.BBS; do
    [ ! -e "$board/$name" ] || fail "a returning member left $name"
done

# Another caller with her number: caught, three records, list unchanged.
printf '%s\r\n' 'KESTRAN DEMO BBS' 'Bob Baker' 38400 N 0 10 Y 555-0142 'Eugene, OR' ANSI >"$board/NODE1/TRIBBS.SYS"
run "$board" "$work/second"
{
    header
    dos "" "DUPLICATE PHONE NUMBER!! SECOND ACCOUNT WILL BE TERMINATED!!" "" \
        " ----------------------------------" \
        "| ADDING NAME TO JOKER.DAT !!!     |" \
        "| ADDING TO CALLERS.LOG !!!        |" \
        "| CREATING SYSOP LOGON SCREEN !!!  |" \
        " ---------------------------------- "
    success_and_credits
} | expect "$work/second"
expect "$board/KESTRAN.DAT" <"$work/list-after-first"
dos "Bob Baker" | expect "$board/JOKER.DAT"
[ "$(grep -c $'\r$' "$board/CALLERS.LOG")" -eq 9 ] || fail "CALLERS.LOG does not hold one nine-line report"
grep -q $'^Found Bob Baker Trying To Gain A Second Account On [0-9][0-9]-[0-9][0-9]-[0-9]\\{4\\}\r$' \
    "$board/CALLERS.LOG" || fail "CALLERS.LOG lacks the report line"
[ "$(grep -c $'\r$' "$board/SYSOP.BBS")" -eq 17 ] || fail "SYSOP.BBS does not hold one seventeen-line notice"
[ "$(head -n 1 "$board/SYSOP.BBS")" = $'@CLS@\r' ] || fail "SYSOP.BBS does not start with @CLS@"

# The packaged demo finds the unpacked kestran on the PATH and leaves the
# example board it was installed with untouched.
demo_status=0
(cd "$work" && PATH="$work/root/usr/bin:$PATH" TMPDIR="$work" setsid -w bash "$examples/demo.sh" \
    </dev/null >"$work/demo" 2>&1) || demo_status=$?
[ "$demo_status" -eq 0 ] || { cat "$work/demo" >&2; fail "demo.sh exited with status $demo_status"; }
grep -qF "KNOWN CALLER...." "$work/demo" || fail "demo.sh did not know her at her next logon"
grep -qF "DUPLICATE PHONE NUMBER!!" "$work/demo" || fail "demo.sh did not catch the other caller"
[ ! -e "$examples/board/JOKER.DAT" ] || fail "demo.sh wrote into the installed example board"

# The manual page: mandoc reports nothing, and man renders it without a
# warning.
manual=$work/root/usr/share/man/man1/kestran.1.gz
lint=$(mandoc -T lint "$manual" 2>&1) || true
[ -z "$lint" ] || fail "mandoc -T lint: $lint"
MANWIDTH=80 man --warnings -l "$manual" >"$work/manual.txt" 2>"$work/manual.err" || fail "man -l failed: $(cat "$work/manual.err")"
[ ! -s "$work/manual.err" ] || fail "man -l warned: $(cat "$work/manual.err")"
grep -q "Several nodes at once" "$work/manual.txt" || fail "man -l did not render the page"
grep -q -- "--check" "$work/manual.txt" || fail "the manual page does not list --check"
head -n 1 "$work/manual.txt" | grep -q "Kestran" || fail "the manual's header does not name Kestran: $(head -n 1 "$work/manual.txt")"

echo "package ${deb##*/}: lintian, fields, paths, two runs, demo and manual page OK"

#!/usr/bin/env bash
# Builds the Windows ZIP from a built tree and checks what a sysop gets:
# one folder, KESTRAN, so that unpacking into C:\ gives the README's
# C:\KESTRAN; kestran.exe needing no DLL but Windows' own; the Windows README
# and the manual as plain ASCII with CR LF, the manual without Linux paths
# or Linux-only lines and the README with its batch file; and the example
# board.
#
# Usage: package-test.sh BUILD_DIR CPACK VERSION OBJDUMP
set -euo pipefail
build=$1 cpack=$2 version=$3 objdump=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-zip-XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G ZIP failed"
fi
zip=$work/out/kestran-$version-windows-x64.zip
[ -f "$zip" ] || fail "no $zip"
unzip -q "$zip" -d "$work/unpacked"
top=$work/unpacked/KESTRAN
[ "$(ls "$work/unpacked")" = KESTRAN ] || fail "the ZIP holds more than the folder KESTRAN: $(ls "$work/unpacked")"
for file in kestran.exe README.TXT KESTRAN.TXT LICENSE.TXT SETUP.BAT SYNCHRONET/install-xtrn.ini \
            EXAMPLE/KESTRAN.CFG EXAMPLE/KESTRAN.DAT EXAMPLE/NODE1/TRIBBS.SYS; do
    [ -f "$top/$file" ] || fail "the package lacks $file"
done

# Only the system's DLLs: a sysop copies one file.
dlls=$("$objdump" -p "$top/kestran.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
    case $dll in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*.dll) ;;
    *) fail "kestran.exe needs $dll, which Windows does not have" ;;
    esac
done

# Plain ASCII text with CR LF after every line, and no overstrikes left.
for text in README.TXT KESTRAN.TXT LICENSE.TXT SETUP.BAT SYNCHRONET/install-xtrn.ini; do
    if LC_ALL=C grep -q -v $'\r$' "$top/$text" || [ "$(tail -c 2 "$top/$text" | od -An -c | tr -d ' ')" != '\r\n' ]; then
        fail "$text has a line without CR LF"
    fi
    LC_ALL=C grep -q $'[^\t\r -~]' "$top/$text" && fail "$text is not plain ASCII"
done
grep -q "KESTRAN.CFG" "$top/KESTRAN.TXT" || fail "the manual does not read as the manual"
linux_paths=$(grep -n -E '/(dev|usr|srv|etc|bin)/' "$top/KESTRAN.TXT" "$top/README.TXT" || true)
[ -z "$linux_paths" ] || fail "Linux paths in the Windows documents: $linux_paths"
# Nor what only a Linux host has: a DOS name mapped onto a Unix path,
# signals, the umask, root, the building system's name in the footer.
linux_words=$(grep -n -i -E '/BBS/|SIG[A-Z]{3}|signal|umask|root|Unix path|Debian' "$top/KESTRAN.TXT" || true)
[ -z "$linux_words" ] || fail "Linux-only lines in KESTRAN.TXT: $linux_words"
here=$(cd "$(dirname "$0")" && pwd)
block() { bash "$here/../support/readme-block.sh" "$1" '@echo off'; }
cmp -s <(block "$here/../../docs/windows/README.TXT") <(block "$top/README.TXT") ||
    fail "README.TXT's batch file is not the one of docs/windows/README.TXT"

echo "ZIP package $zip: good"

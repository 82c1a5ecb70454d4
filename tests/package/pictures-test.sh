#!/usr/bin/env bash
# Runs tools/make-pictures.sh with the built kestran into a scratch
# directory (never docs/) and checks that it made both pictures as PNG
# files of a PC screen's width: 80 columns of 8 pixels.
#
# Usage: pictures-test.sh KESTRAN SOURCE_DIR
# Exits 77 (skipped) when a tool is missing, except under CI=true.
set -euo pipefail
kestran=$(realpath "$1") source=$(realpath "$2")
source "$source/tests/package/needs-tools.sh"
need_tools tmux ansilove faketime perl setsid

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-pictures-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
KESTRAN=$kestran bash "$source/tools/make-pictures.sh" "$work/out" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "make-pictures.sh failed"; }
for picture in local-screen.png sysop-notice.png; do
    file=$work/out/$picture
    [ -s "$file" ] || fail "$picture is missing or empty"
    [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$picture is not a PNG file"
    # The IHDR chunk follows the signature: its width and height, 4 bytes each.
    read -r width height < <(od -An -j16 -N8 -tu1 "$file" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [ "$width" -eq 640 ] || fail "$picture is $width pixels wide, not the 640 of 80 columns"
    [ "$height" -ge 160 ] || fail "$picture is only $height pixels high: fewer than 10 lines drawn"
done
echo "pictures: local-screen.png and sysop-notice.png made"

#!/usr/bin/env bash
# Runs the built kestran twice on a scratch copy of the example board: the
# first call is a new caller, the second the same caller again, which is
# caught as a second account. The checkout itself is never written to.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${KESTRAN:-$here/../build/kestran}
# An installed copy has no build directory beside it: use the installed
# kestran from the PATH then.
if [ -z "${KESTRAN:-}" ] && [ ! -x "$binary" ]; then binary=$(command -v kestran || echo "$binary"); fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-example-XXXXXX")
cp -R "$here/board/." "$scratch"
cd "$scratch"

# Each run clears the screen it belongs to; without a controlling terminal
# (setsid) both runs stay readable one after the other.
run() { setsid -w "$binary" | cat; }

echo "== First logon of Jane Q. Caller (a new number) =="
run
echo "== Her second logon (a known number) =="
run
for file in KESTRAN.DAT JOKER.DAT CALLERS.LOG SYSOP.BBS; do
    echo "== $file =="
    cat -v "$file"
done
echo "== The example board is left in $scratch =="

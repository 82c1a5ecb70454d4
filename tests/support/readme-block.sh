#!/usr/bin/env bash
# Prints a command block of a Markdown or plain-text README as a reader
# copies it: the lines indented by four spaces, from the one that reads
# FIRST_LINE (without its indent) to the last of the block, indent removed;
# empty lines inside the block stay.
# Fails when the README has no such block, so a test that runs a README's
# commands cannot quietly run nothing after the README changed.
#   readme-block.sh README FIRST_LINE
set -euo pipefail
# From the environment, not -v, which would take the backslashes in the
# line as escapes.
first=$2 awk '
    BEGIN { first = ENVIRON["first"] }
    { sub(/\r$/, "") }
    !inside && $0 == "    " first { inside = 1; found = 1 }
    inside && /^    / { for (; blank > 0; blank--) print ""; print substr($0, 5); next }
    inside && /^$/ { blank++; next }
    inside { exit }
    END { if (!found) exit 1 }' "$1" || { echo "no block starting with '$2' in $1" >&2; exit 1; }

#!/usr/bin/env bash
# Prints one line for a CTest run from its JUnit file: how many tests
# passed, failed and were skipped, then each failed test by name (suite and
# test, as CTest names it) and each skipped test with the reason it gave
# (GoogleTest's skip message, or a script's "SKIP: ..." line).
# The last line is "PASSED FAILED SKIPPED" for the caller to add up.
#   summary.sh NAME JUNIT_FILE
set -euo pipefail
name=$1 junit=$2
if [ ! -s "$junit" ]; then
    printf '%-16s did not run\n' "$name:"
    echo "0 1 0"
    exit 0
fi
awk -v name="$name" '
    function unescape(text) {
        gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
        gsub(/&apos;/, "\x27", text); gsub(/&amp;/, "\\&", text)
        return text
    }
    function attribute(line, key,    rest) {
        rest = substr(line, index(line, " " key "=\"") + length(key) + 3)
        return substr(rest, 1, index(rest, "\"") - 1)
    }
    /<testcase / {
        test = unescape(attribute($0, "name")); status = attribute($0, "status")
        reason = ""; afterSkipped = 0
        next
    }
    { line = $0; sub(/^[ \t]*<system-out>/, "", line) }
    afterSkipped { if (reason == "") reason = line; afterSkipped = 0 }
    line ~ /: Skipped$/ { afterSkipped = 1 }
    line ~ /^SKIP: / && reason == "" { reason = substr(line, 7) }
    /<\/testcase>/ {
        if (status == "run") passed++
        else if (status == "notrun" || status == "disabled") {
            skipped++
            why[skipped] = test ": " (reason == "" ? "(no reason given)" : unescape(reason))
        } else {
            failed++
            failedName[failed] = test
        }
    }
    END {
        printf "%-16s %d passed, %d failed, %d skipped\n", name ":", passed, failed, skipped
        for (i = 1; i <= failed; i++) print "    failed " failedName[i]
        for (i = 1; i <= skipped; i++) print "    skipped " why[i]
        print passed + 0, failed + 0, skipped + 0
    }' "$junit"

#!/usr/bin/env bash
# Builds everything and runs every test. This is the README's test command
# and what CI runs. It first installs what building and the tests need when
# it is missing (Debian packages), and stops when the tests cannot be built.
# A failing suite does not stop the others; the output ends with one line
# per suite, the failed tests by name, the skipped tests with their reasons,
# and the overall result.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

echo "Running every test: about 5 to 8 minutes on 2 cores (two builds, the tests twice, 2 minutes of fuzzing,"
echo "then the Windows suite under wine), and a minute or two more the first time, while it installs the"
echo "packages it needs."
source tools/debian-packages.sh
# Every suite's packages in one go, the Windows suite's too, so that a user
# who installs through sudo is asked once.
need_debian_packages "${kestran_build_packages[@]}" "${kestran_test_packages[@]}" \
    "${kestran_windows_packages[@]}" "${kestran_windows_test_packages[@]}" || exit 1

summary=()
totals=(0 0)
# record NAME JUNIT: adds a CTest suite's counts to the summary.
record() {
    local lines
    mapfile -t lines < <(bash tests/summary.sh "$1" "$2")
    summary+=("${lines[@]:0:${#lines[@]}-1}")
    read -r passed failed _ <<<"${lines[-1]}"
    totals=($((totals[0] + passed)) $((totals[1] + failed)))
}

# ctest_suite NAME BUILD_DIR CMAKE_OPTION...: configures the build directory
# with every option that sets its kind given, so that a directory configured
# otherwise before (by hand, or by an older version of this script) is set
# right instead of trusted, then builds it and runs its tests.
ctest_suite() {
    local name=$1 dir=$2
    shift 2
    rm -f "$dir/junit.xml"
    if cmake -S . -B "$dir" -DKESTRAN_REQUIRE_TESTS=ON -DBUILD_TESTING=ON -DKESTRAN_FUZZ=OFF \
            -DKESTRAN_BENCHMARKS=OFF "$@" && cmake --build "$dir" -j "$jobs"; then
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit junit.xml || true
    fi
    record "$name" "$dir/junit.xml"
}

ctest_suite "Linux" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAN_SANITIZE=OFF
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
ctest_suite "Sanitizers" build-asan -DCMAKE_BUILD_TYPE=Debug -DKESTRAN_SANITIZE=ON

# Each fuzz target for a minute; a crash fails.
if bash fuzz/run.sh 60; then
    summary+=("$(printf '%-16s %d passed, %d failed, %d skipped' Fuzzing: 2 0 0)")
    totals=($((totals[0] + 2)) "${totals[1]}")
else
    summary+=("$(printf '%-16s a fuzz target failed (see above)' Fuzzing:)")
    totals=("${totals[0]}" $((totals[1] + 1)))
fi

# The Windows suite under wine, after the Linux one (installs its own tools).
rm -f build-win/junit.xml
bash tests/windows/run.sh || true
record "Windows" build-win/junit.xml

echo
echo "== Summary"
printf '%s\n' "${summary[@]}"
echo "Overall: ${totals[0]} passed, ${totals[1]} failed"
[ "${totals[1]}" -eq 0 ]

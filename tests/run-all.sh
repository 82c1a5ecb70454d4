#!/usr/bin/env bash
# Builds everything and runs every test. This is the README's test command
# and what CI runs. It first installs what building and the tests need when
# it is missing (Debian packages), and stops when the tests cannot be built.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

echo "Running every test: about 5 to 6 minutes on 2 cores (two builds, the tests twice, 2 minutes of fuzzing,"
echo "then the Windows suite under wine), and a minute or two more the first time, while it installs the"
echo "packages it needs."
source tools/debian-packages.sh
need_debian_packages "${kestran_build_packages[@]}" "${kestran_test_packages[@]}" || exit 1

cmake -S . -B build -DKESTRAN_REQUIRE_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -DKESTRAN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKESTRAN_REQUIRE_TESTS=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Each fuzz target for a minute; a crash fails.
bash fuzz/run.sh 60

# The Windows suite under wine, after the Linux one (installs its own tools).
bash tests/windows/run.sh

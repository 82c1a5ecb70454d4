#!/usr/bin/env bash
# Builds everything and runs every test. This is the README's test command
# and what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -DKESTRAN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Each fuzz target for a minute; a crash fails.
bash fuzz/run.sh 60

# The Windows suite under wine, after the Linux one (installs its own tools).
bash tests/windows/run.sh

#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time,
# starting from the seeds in fuzz/corpus. A crash, a broken invariant
# (which aborts), a leak or a hang fails the script; its input is kept in
# build-fuzz/artifacts. Usage: fuzz/run.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD  # absolute: the run target changes its directory
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)

# The options are given every time, so that a build-fuzz/ configured
# otherwise before is set right again; one made from fuzz/ alone, as the
# fuzz build once was, is made anew.
if [ -f build-fuzz/CMakeCache.txt ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" build-fuzz/CMakeCache.txt; then
    rm -rf build-fuzz
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DKESTRAN_FUZZ=ON -DBUILD_TESTING=OFF \
    -DKESTRAN_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs" --target line_reader_fuzz run_fuzz
mkdir -p build-fuzz/artifacts

for target in line_reader run; do
    # New inputs go to a scratch corpus, so the seeds stay as committed.
    scratch=$root/build-fuzz/corpus/$target
    mkdir -p "$scratch"
    echo "fuzzing $target for $seconds s"
    # No controlling terminal: a run's screen must not reach the tester's.
    setsid -w "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
        -artifact_prefix="$root/build-fuzz/artifacts/" -print_final_stats=1 \
        "$scratch" "$root/fuzz/corpus/$target" 2>"build-fuzz/$target.log" ||
        { tail -n 40 "build-fuzz/$target.log"; exit 1; }
    grep -E '^stat::number_of_executed_units' "build-fuzz/$target.log" || true
done

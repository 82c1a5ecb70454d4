#!/usr/bin/env bash
# Times whole runs of kestran for a caller with a new number (a full scan of
# the phone list, then the record appended) on lists of 10k, 100k and 1M
# records, side by side with cat, grep and rg reading the same list for the
# same absent number, all in one hyperfine run per list with the page cache
# warm. Prints a table of times and ratios and the peak resident size of
# each kestran run, and writes docs/benchmarks/results.md and
# docs/benchmarks/run-time.svg. A benchmark, not a test: nothing checks the
# figures.
#
#     bench/run.sh            # the whole benchmark, a few minutes
#     RUNS=10 bench/run.sh    # fewer timed runs per command
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-100}
out=$root/docs/benchmarks

# The tools it needs, with the Debian package of each.
declare -A packageOf=([cmake]=cmake [g++]=g++ [hyperfine]=hyperfine [rg]=ripgrep
                      [python3]=python3 [/usr/bin/time]=time [setsid]=util-linux [grep]=grep)
missing=()
for tool in "${!packageOf[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("${packageOf[$tool]}")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    else
        echo "missing Debian packages: ${missing[*]} (apt-get install ${missing[*]})" >&2
        exit 1
    fi
fi

# Release build of its own, with the Google Benchmark when the library is there.
build=$root/build-bench
withBenchmark=OFF
dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed' && withBenchmark=ON
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTRAN_BENCHMARKS=$withBenchmark >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
kestran=$build/kestran

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The caller: a number that no generated record holds (no exchange is 555).
phone=503-555-0142

# A board in its own directory: configuration, drop file, and the list to
# copy back before every timed run, so each run appends to the same list.
makeBoard() {
    local dir=$1 records=$2 variant=${3:-}
    mkdir -p "$dir/NODE1"
    printf 'NODE1\\TRIBBS.SYS\r\nJOKER.DAT\r\nCALLERS.LOG\r\nSYSOP.BBS\r\n' >"$dir/KESTRAN.CFG"
    printf 'BENCH BBS\r\nJANE Q. CALLER\r\n38400\r\nN\r\n0\r\n10\r\nY\r\n%s\r\nSPRINGFIELD, OR\r\nANSI\r\n' "$phone" \
        >"$dir/NODE1/TRIBBS.SYS"
    python3 "$here/make_list.py" "$records" "$dir/master.dat" $variant
}

# Checks that a run of kestran on the board really took the new-number path.
checkRun() {
    local dir=$1
    (cd "$dir" && cp master.dat KESTRAN.DAT && setsid -w "$kestran" >run.txt </dev/null)
    grep -q "NO DUPLICATE NUMBER FOUND" "$dir/run.txt" &&
        [ "$(tail -c 60 "$dir/KESTRAN.DAT" | tr -d '\r' | tail -1)" = "$phone JANE Q. CALLER Calling From SPRINGFIELD, OR" ] ||
        { echo "kestran did not append the new record in $dir" >&2; exit 1; }
}

# Peak resident size of a kestran run in KiB, the largest of five.
peakResident() {
    local dir=$1 peak=0 size
    for _ in 1 2 3 4 5; do
        cp "$dir/master.dat" "$dir/KESTRAN.DAT"
        size=$(cd "$dir" && setsid -w /usr/bin/time -f %M "$kestran" 2>&1 >/dev/null </dev/null | tail -1)
        [ "$size" -gt "$peak" ] && peak=$size
    done
    echo "$peak"
}

# hyperfine runs without a shell; every command gets the same preparation,
# which also keeps the list in the page cache. setsid leaves kestran without
# a controlling terminal, so it writes no screen codes anywhere. LC_ALL=C
# gives grep its byte-wise search, as the program's. grep and rg
# find nothing and exit 1, hence --ignore-failure (checkRun covers kestran).
timeBoard() {
    local name=$1 dir=$2
    shift 2
    local args=()
    for command in "$@"; do args+=(--prepare "cp master.dat KESTRAN.DAT" "$command"); done
    (cd "$dir" && LC_ALL=C setsid -w hyperfine -N --ignore-failure --warmup 5 --runs "$runs" \
        --export-json "$work/$name.json" "${args[@]}" </dev/null)
}

lists=("tiny 10" "10k 10000" "100k 100000" "1M 1000000" "1M-messy 1000000 --messy")
: >"$work/rss.txt"
for entry in "${lists[@]}"; do
    read -r name records variant <<<"$entry"
    dir=$work/$name
    echo "== $name: $records records${variant:+ ($variant)}"
    makeBoard "$dir" "$records" "$variant"
    checkRun "$dir"
    if [ "$name" = tiny ]; then
        timeBoard "$name" "$dir" "$kestran" /bin/true
    else
        timeBoard "$name" "$dir" "$kestran" "cat KESTRAN.DAT" \
            "grep -F -i -m1 $phone KESTRAN.DAT" "rg -i -F -c $phone KESTRAN.DAT"
    fi
    echo "$name $records $(stat -c %s "$dir/master.dat") $(peakResident "$dir")" >>"$work/rss.txt"
done

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores, Linux $(uname -r)"
mkdir -p "$out"
LC_ALL=C python3 "$here/report.py" "$work" "$out" "$machine" "$(hyperfine --version)" "$(rg --version | head -1)" \
    "$(grep --version | head -1)"

if [ -x "$build/bench/kestran_benchmark" ]; then
    echo "== Google Benchmark of the line reader and the match"
    "$build/bench/kestran_benchmark" --benchmark_min_time=0.2
fi

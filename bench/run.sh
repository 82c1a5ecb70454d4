#!/usr/bin/env bash
# Times whole runs of kestran for a caller with a new number (a full scan of
# the phone list, then the record appended) on lists of every shape, side by
# side in one hyperfine run per list with the page cache warm, against
#   floor  bench/floor.cpp, the least work for the same answer (a lower bound),
#   rg     rg -i -F -c PHONE on the same list,
#   cat    the cost of reading the list.
# Three rounds per list; the ratios are those of the medians of a round, and
# the table gives the median round with the range of the three. Then the
# LF-only list beside the CR LF one (the same records), a list with a 64 MiB
# zero-filled region beside the clean one of its size, and the peak resident
# size of each kestran run. Prints the table and writes results.md,
# run-time.svg and shapes.svg into build-bench/benchmarks/, or, with
# --update-docs, over the tracked ones in docs/benchmarks/. A benchmark, not
# a test: nothing fails on the figures; a list on which kestran gives
# another answer than the floor is reported and not timed.
#
#     bench/run.sh            # the whole benchmark, a minute or two
#     bench/run.sh --update-docs    # the same, the results into docs/benchmarks/
#     RUNS=10 bench/run.sh    # fewer timed runs per command and round (40)
#     ROUNDS=5 bench/run.sh   # more rounds (3), for a busy machine
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-40}
rounds=${ROUNDS:-3}
jobs=${JOBS:-2}
# Release build of its own, with the Google Benchmark when the library is there.
build=$root/build-bench
# A sysop measuring his own machine keeps a clean checkout: the tracked
# results change only when asked.
out=$build/benchmarks
case ${1:-} in
"") ;;
--update-docs) out=$root/docs/benchmarks ;;
*) echo "usage: $0 [--update-docs]" >&2; exit 2 ;;
esac

# The tools it needs, with the Debian package of each.
declare -A packageOf=([cmake]=cmake [g++]=g++ [hyperfine]=hyperfine [rg]=ripgrep [python3]=python3
                      [/usr/bin/time]=time [setsid]=util-linux [truncate]=coreutils)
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

withBenchmark=OFF
dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed' && withBenchmark=ON
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTRAN_BENCHMARKS=$withBenchmark >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
kestran=$build/kestran
# The floor gets kestran's link: the C++ run-time inside, the C library shared.
floor=$build/floor
g++ -std=c++20 -O2 -Wall -Wextra -static-libstdc++ -static-libgcc -Wl,--gc-sections -o "$floor" "$here/floor.cpp"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The caller: a number that no generated record holds (no exchange is 555),
# or on the letters list a letter phone that none holds.
phoneFor() { if [ "$1" = letters ]; then echo SMITHSON; else echo 503-555-0142; fi; }
recordFor() { echo "$1 JANE Q. CALLER Calling From SPRINGFIELD, OR"; }

# A board in its own directory: configuration, drop file and the list. Each
# timed run is prepared by cutting the list back to its generated size, so
# every run appends to the same list and no run finds the record of the one
# before (a cut, not a copy: the list stays in the page cache, clean).
makeBoard() {
    local dir=$1 records=$2 shape=$3 phone
    phone=$(phoneFor "$shape")
    mkdir -p "$dir/NODE1"
    printf 'NODE1\\TRIBBS.SYS\r\nJOKER.DAT\r\nCALLERS.LOG\r\nSYSOP.BBS\r\n' >"$dir/KESTRAN.CFG"
    printf 'BENCH BBS\r\nJANE Q. CALLER\r\n38400\r\nN\r\n0\r\n10\r\nY\r\n%s\r\nSPRINGFIELD, OR\r\nANSI\r\n' "$phone" \
        >"$dir/NODE1/TRIBBS.SYS"
    python3 "$here/make_list.py" "$records" "$dir/KESTRAN.DAT" "$shape"
    cp "$dir/KESTRAN.DAT" "$work/$(basename "$dir").master"
    stat -c %s "$dir/KESTRAN.DAT" >"$dir/size"
}

restore() { truncate -s "$(cat "$1/size")" "$1/KESTRAN.DAT"; }

# Checks that kestran and the floor give the same answer on the board: the
# new-number path, the same record appended, nothing else written; then
# cuts the list back. Prints kestran's screen text when they differ.
checkRun() {
    local dir=$1 shape=$2 name phone
    name=$(basename "$dir")
    phone=$(phoneFor "$shape")
    restore "$dir"
    (cd "$dir" && setsid -w "$kestran" >run.txt </dev/null)
    cp "$dir/KESTRAN.DAT" "$work/$name.kestran"
    restore "$dir"
    "$floor" "$dir/KESTRAN.DAT" "$phone" "$(recordFor "$phone")"
    cp "$dir/KESTRAN.DAT" "$work/$name.floor"
    restore "$dir"
    cmp -s "$dir/KESTRAN.DAT" "$work/$name.master" || { echo "the list of $name was not restored" >&2; exit 1; }
    if ! grep -q "NO DUPLICATE NUMBER FOUND" "$dir/run.txt" || ! cmp -s "$work/$name.kestran" "$work/$name.floor" ||
       [ -e "$dir/JOKER.DAT" ] || [ -e "$dir/CALLERS.LOG" ]; then
        echo "kestran and the floor differ on $name; kestran said:" >&2
        tr -d '\r' <"$dir/run.txt" | grep -v '^ *$' | head -12 | sed 's/^/    /' >&2
        return 1
    fi
    # The floor appended its record once, and so the two lists match.
    [ "$(tail -c 200 "$work/$name.floor" | tr -d '\r' | tail -1)" = "$(recordFor "$phone")" ] ||
        { echo "the floor did not append the record on $name" >&2; exit 1; }
    rm -f "$work/$name.kestran" "$work/$name.floor"
}

# Peak resident size of a kestran run in KiB (GNU time's maximum resident
# set size), the largest of three.
peakResident() {
    local dir=$1 peak=0 size
    for _ in 1 2 3; do
        restore "$dir"
        size=$(cd "$dir" && setsid -w /usr/bin/time -v "$kestran" 2>&1 >/dev/null </dev/null |
            sed -n 's/.*Maximum resident set size (kbytes): *//p')
        [ "$size" -gt "$peak" ] && peak=$size
    done
    restore "$dir"
    echo "$peak"
}

# hyperfine runs without a shell, each command prepared by the cut (which
# hyperfine also does before the warm-up runs). setsid leaves kestran
# without a controlling terminal, so it writes no screen codes anywhere.
# rg finds nothing and exits 1, hence --ignore-failure (checkRun covers
# kestran and the floor). env -C runs a command in another board's
# directory, for the two lists side by side.
hyperfineRound() {
    local json=$1
    shift
    LC_ALL=C setsid -w hyperfine -N --ignore-failure --warmup 3 --runs "$runs" --style basic \
        --export-json "$json" "$@" </dev/null | grep -E '^(Benchmark|  Time)' || true
}

# Runs the rounds of one hyperfine comparison. Arguments come in threes:
# the preparation, the name and the command. Every other round takes the
# commands in the opposite order, so that none always runs first (or
# right after another's writes).
compareRounds() {
    local stem=$1 round i
    shift
    local -a triples=("$@") args
    for round in $(seq "$rounds"); do
        echo "-- round $round"
        args=()
        for ((i = 0; i < ${#triples[@]}; i += 3)); do
            local one=(--prepare "${triples[i]}" --command-name "${triples[i + 1]}" "${triples[i + 2]}")
            if ((round % 2)); then args+=("${one[@]}"); else args=("${one[@]}" "${args[@]}"); fi
        done
        hyperfineRound "$work/$stem.$round.json" "${args[@]}"
    done
}

timeBoard() {
    local dir=$1 shape=$2 name phone cut
    name=$(basename "$dir")
    phone=$(phoneFor "$shape")
    cut="truncate -s $(cat "$dir/size") KESTRAN.DAT"
    (cd "$dir" && compareRounds "$name" "$cut" kestran "$kestran" \
        "$cut" floor "$floor KESTRAN.DAT $phone '$(recordFor "$phone")'" \
        "$cut" rg "rg -i -F -c $phone KESTRAN.DAT" "$cut" cat "cat KESTRAN.DAT")
    restore "$dir"
}

# name records shape; the 1M lists are the shapes compared, the smaller
# clean ones draw the line of run time against size.
lists=("10 10 clean" "10k 10000 clean" "100k 100000 clean" "1M 1000000 clean" "1M-LF 1000000 lf"
       "1M-messy 1000000 messy" "1M-near 1000000 near" "1M-letters 1000000 letters")
: >"$work/lists.txt"
for entry in "${lists[@]}"; do
    read -r name records shape <<<"$entry"
    dir=$work/$name
    echo "== $name: $records records, $shape"
    makeBoard "$dir" "$records" "$shape"
    if checkRun "$dir" "$shape"; then
        timeBoard "$dir" "$shape"
        echo "$name $records $shape $(cat "$dir/size") $(peakResident "$dir") ok" >>"$work/lists.txt"
    else
        echo "$name $records $shape $(cat "$dir/size") 0 differs" >>"$work/lists.txt"
    fi
    rm -f "$work/$name.master"
done

# The LF-only list beside the CR LF one, in the same hyperfine runs.
if grep -q '^1M-LF .* ok$' "$work/lists.txt"; then
    echo "== LF only beside CR LF, 1M records"
    crlf=$work/1M lf=$work/1M-LF
    cutCrlf="truncate -s $(cat "$crlf/size") $crlf/KESTRAN.DAT"
    cutLf="truncate -s $(cat "$lf/size") $lf/KESTRAN.DAT"
    floorArgs="503-555-0142 '$(recordFor 503-555-0142)'"
    compareRounds line-ends "$cutCrlf" "kestran CR LF" "env -C $crlf $kestran" \
        "$cutLf" "kestran LF" "env -C $lf $kestran" \
        "$cutCrlf" "floor CR LF" "$floor $crlf/KESTRAN.DAT $floorArgs" \
        "$cutLf" "floor LF" "$floor $lf/KESTRAN.DAT $floorArgs"
    restore "$crlf"
    restore "$lf"
fi

# A list with a 64 MiB zero-filled region beside the clean list of the same
# size and records, in the same hyperfine runs; checked against the floor
# first, like every list above.
echo "== zero-filled region beside the clean list, 2M records"
: >"$work/zeros.txt"
clean=$work/2M zeros=$work/2M-zeros
makeBoard "$clean" 2000000 clean
makeBoard "$zeros" 2000000 zeros
if checkRun "$clean" clean && checkRun "$zeros" zeros; then
    cutClean="truncate -s $(cat "$clean/size") $clean/KESTRAN.DAT"
    cutZeros="truncate -s $(cat "$zeros/size") $zeros/KESTRAN.DAT"
    floorArgs="503-555-0142 '$(recordFor 503-555-0142)'"
    compareRounds zeros "$cutClean" "kestran clean" "env -C $clean $kestran" \
        "$cutZeros" "kestran zeros" "env -C $zeros $kestran" \
        "$cutClean" "floor clean" "$floor $clean/KESTRAN.DAT $floorArgs" \
        "$cutZeros" "floor zeros" "$floor $zeros/KESTRAN.DAT $floorArgs"
    echo "$(cat "$clean/size") ok" >"$work/zeros.txt"
else
    echo "$(cat "$clean/size") differs" >"$work/zeros.txt"
fi
rm -rf "$clean" "$zeros" "$work/2M.master" "$work/2M-zeros.master"

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores, Linux $(uname -r)"
mkdir -p "$out"
echo "== results in $out"
LC_ALL=C python3 "$here/report.py" "$work" "$out" "$rounds" "$runs" "$machine" "$(hyperfine --version)" \
    "$(rg --version | head -1)" "$(g++ --version | head -1)"

if [ -x "$build/bench/kestran_benchmark" ] && [ -z "${NO_GOOGLE_BENCHMARK:-}" ]; then
    echo "== Google Benchmark of the line reader and the match"
    "$build/bench/kestran_benchmark" --benchmark_min_time=0.2
fi

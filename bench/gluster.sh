#!/usr/bin/env bash
# Nodes on several machines, on one: a GlusterFS volume of one brick served
# on 127.0.0.1 and mounted three times, each mount standing for a machine,
# and audited storms (bench/storm.cpp) with the nodes spread over the three
# mounts. Run as root, at the developer's hand or as a benchmark, never in
# CI: a FUSE mount can leave processes in a wait that no signal ends, so
# every step here has a timeout and the end aborts the mounts' connections.
#
#     bench/gluster.sh                  # set up, the storms, take down
#     bench/gluster.sh up | down        # only the set-up or the take-down
#     bench/gluster.sh check            # kestran --check on each mount
#     TUNED=quick-read bench/gluster.sh # the volume's quick-read off
#     TUNED=1 bench/gluster.sh          # attribute-timeout=0, stat-prefetch
#                                       # and quick-read off
#     KESTRAN=path/to/kestran bench/gluster.sh   # another binary
#     ROUNDS=1 STORMS="half same kill" bench/gluster.sh
#
# Each storm prints the line of bench/storm.cpp; "audit ok" is a whole one.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
top=${GLUSTER_ROOT:-/srv/kestran-gluster}
volume=kestran
mounts=("$top/mnt/a" "$top/mnt/b" "$top/mnt/c")
tuned=${TUNED:-0}
rounds=${ROUNDS:-2}
storms=${STORMS:-"half same kill"}
records=${RECORDS:-1000000}
nodes=${NODES:-30}
logons=${LOGONS:-3}
kestran=${KESTRAN:-$root/build-gluster/kestran}

g() { timeout 60 gluster --mode=script "$@"; }

# The mounts' FUSE connections, by the device number of each mount.
abortConnections() {
    local mount dev
    for mount in "${mounts[@]}"; do
        dev=$(timeout 5 mountpoint -d "$mount" 2>/dev/null) || continue
        dev=$(( (${dev%%:*} << 20) | ${dev##*:} ))
        [ -e "/sys/fs/fuse/connections/$dev/abort" ] && echo 1 >"/sys/fs/fuse/connections/$dev/abort"
    done
}

killByPidFile() {
    local file pid
    for file in "$@"; do
        [ -s "$file" ] || continue
        pid=$(cat "$file")
        kill -TERM "$pid" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
        kill -KILL "$pid" 2>/dev/null
        rm -f "$file"
    done
}

down() {
    local mount
    abortConnections
    for mount in "${mounts[@]}"; do timeout 20 umount -l "$mount" 2>/dev/null; done
    killByPidFile "$top"/run/mount-*.pid
    if [ -s "$top/run/glusterd.pid" ]; then
        g volume stop "$volume" force >/dev/null 2>&1
        killByPidFile "$top"/run/vols/*/*.pid "$top"/glusterd/vols/*/run/*.pid "$top/run/glusterd.pid"
    fi
    # A brick left by a glusterd that was killed: by its pid file only.
    for file in /var/run/gluster/vols/"$volume"/*.pid; do killByPidFile "$file"; done
}

# The three mounts, each with a client process of its own.
mountAll() {
    local mount i=0 options=()
    [ "$tuned" = 1 ] && options=(--attribute-timeout=0)
    for mount in "${mounts[@]}"; do
        timeout 30 glusterfs --volfile-server=127.0.0.1 --volfile-id="$volume" "${options[@]}" \
            --pid-file="$top/run/mount-$i.pid" --log-file="$top/log/mount-$i.log" "$mount" || exit 1
        i=$((i + 1))
    done
    for mount in "${mounts[@]}"; do
        for _ in $(seq 20); do timeout 5 mountpoint -q "$mount" && break; sleep 0.5; done
    done
}

# After a storm that left runs hung in the mounts: their connections
# aborted (which ends those runs), the mounts made anew.
remount() {
    local mount
    abortConnections
    for mount in "${mounts[@]}"; do timeout 20 umount -l "$mount" 2>/dev/null; done
    killByPidFile "$top"/run/mount-*.pid
    mountAll
}

up() {
    command -v glusterd >/dev/null || {
        timeout 600 apt-get install -y glusterfs-server glusterfs-client >/dev/null || exit 1
    }
    # The FUSE connections' control files, through which a hung one is
    # aborted.
    mountpoint -q /sys/fs/fuse/connections || mount -t fusectl none /sys/fs/fuse/connections
    down
    rm -rf "$top/glusterd" "$top/brick" "$top/run"
    mkdir -p "$top/glusterd" "$top/brick" "$top/run" "$top/log" "${mounts[@]}"
    # glusterd on the loopback address only, with a working directory of
    # its own, so that nothing of the machine's own set-up is touched.
    sed -e "s|option working-directory .*|option working-directory $top/glusterd|" \
        -e "s|^end-volume|    option transport.socket.bind-address 127.0.0.1\nend-volume|" \
        /etc/glusterfs/glusterd.vol >"$top/glusterd.vol"
    timeout 30 glusterd -f "$top/glusterd.vol" -p "$top/run/glusterd.pid" -l "$top/log/glusterd.log" || exit 1
    for _ in $(seq 30); do g volume list >/dev/null 2>&1 && break; sleep 1; done
    # By the machine's name, which gluster takes where it refuses the
    # loopback address itself; it must resolve to a loopback address.
    local host
    host=$(hostname)
    getent hosts "$host" | grep -q '^127\.' || { echo "$host does not resolve to 127.x" >&2; exit 1; }
    g volume create "$volume" "$host:$top/brick" force >/dev/null || exit 1
    [ "$tuned" = 1 ] && g volume set "$volume" performance.stat-prefetch off >/dev/null
    [ "$tuned" != 0 ] && g volume set "$volume" performance.quick-read off >/dev/null
    g volume start "$volume" >/dev/null || exit 1
    mountAll
    echo "volume $volume up (settings: ${TUNED:-default}), mounted at ${mounts[*]}"
}

build() {
    [ -n "${KESTRAN:-}" ] || {
        cmake -S "$root" -B "$root/build-gluster" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null &&
            cmake --build "$root/build-gluster" -j 6 --target kestran >/dev/null || exit 1
    }
    g++ -std=c++20 -O2 -Wall -Wextra -o "$top/storm" "$here/storm.cpp" || exit 1
    [ -s "$top/list-$records.DAT" ] || python3 "$here/make_list.py" "$records" "$top/list-$records.DAT"
}

# A storm of one kind on the shared directory seen through all three mounts;
# the list is copied onto the volume once per run of this script.
storm() {
    local kind=$1 mix=$1 kill=0 work=()
    [ "$kind" = kill ] && { mix=half; kill=30; }
    local mount
    for mount in "${mounts[@]}"; do work+=("$mount/board"); done
    # Into a file, not a pipe: node processes that a hung mount holds would
    # keep a pipe open, and this script waiting on it, until the abort.
    rm -f "$top/run/storm.out"
    timeout -k 10 300 "$top/storm" "$kestran" "${mounts[0]}/board/KESTRAN.DAT" "$nodes" "$logons" "$mix" \
        "$(IFS=:; echo "${work[*]}")" "$kill" >"$top/run/storm.out" 2>&1 ||
        echo "storm $kind ended by its timeout or failed (hung in the mounts?) "
    cat "$top/run/storm.out"
}

checks() {
    local mount
    for mount in "${mounts[@]}"; do
        # cd as well, which a hung mount holds as it holds a run.
        timeout 30 sh -c 'cd "$1" && "$2" --check' sh "$mount/board/NODE0" "$kestran" | grep -v '^ok '

    done
}

storms() {
    build
    up
    trap down EXIT
    mkdir -p "${mounts[0]}/board"
    timeout 300 cp "$top/list-$records.DAT" "${mounts[0]}/board/KESTRAN.DAT" || exit 1
    echo "list: $records records; $nodes nodes over 3 mounts, $logons logons each; kestran: $kestran"
    local round kind line
    for round in $(seq "$rounds"); do
        for kind in $storms; do
            line=$(storm "$kind")
            echo "$kind: $line"
            [[ "$line" == *" hung 0 "* ]] || { echo "runs hung in the mounts: connections aborted, mounted anew"; remount; }
        done
    done
    checks
}

case "${1:-storms}" in
up) up ;;
down) down ;;
check) checks ;;
storms) storms ;;
*) echo "usage: $0 [up|down|check|storms]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# kestran.exe in a console: wine gives a program run from a terminal a
# console on that terminal, here a detached tmux pane. The run is held at
# the list's lock by a Linux holder while Ctrl-C is typed twice; it must go
# on, write its record and end well, with the screen in its colours.
#   console.sh WINDOWS_KESTRAN WINE TMUX
set -euo pipefail
windows=$(realpath "$1") wine=$2 tmux=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestran-console-XXXXXX")
socket=kestran-console-$$
holder=
# The holder too, or a failed check would leave it waiting on its FIFO
# with CTest's output open, and the test would time out instead.
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    "$tmux" -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; "$tmux" -L "$socket" capture-pane -p -t kestran:run 2>/dev/null || true; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
cp -R "$here/../../example/board/." "$scratch"
list_before=$(cat "$scratch/KESTRAN.DAT")

# The holder takes the lock the nodes share and keeps it until told.
mkfifo "$scratch/release"
python3 -c '
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLKW, struct.pack("hhqqi", fcntl.F_WRLCK, 0, 1 << 62, 1, 0))
open(sys.argv[2] + ".locked", "w").close()
open(sys.argv[2]).read()' "$scratch/KESTRAN.DAT" "$scratch/release" &
holder=$!
for _ in $(seq 100); do [ -e "$scratch/release.locked" ] && break; sleep 0.1; done
[ -e "$scratch/release.locked" ] || fail "the holder did not get the lock"

# The pane stays when its command ends, so that what it showed and its
# status can be read. wine replaces the pane's shell: a shell waiting for it
# would get the typed Ctrl-C as well, and some (dash, the login shell
# useradd gives on Debian) end on it after the run has ended well.
"$tmux" -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kestran
"$tmux" -L "$socket" set-option -g remain-on-exit on
screen() { "$tmux" -L "$socket" capture-pane -p -e -t kestran:run; }
pane() { "$tmux" -L "$socket" display-message -p -t kestran:run "$1"; }
ended() { [ "$(pane '#{pane_dead}')" = 1 ]; }
startRun() {
    "$tmux" -L "$socket" new-window -t kestran -n run \
        "cd '$scratch' && WINEDEBUG=-all exec '$wine' '$windows'"
    for _ in $(seq 300); do
        screen | grep -q "CHECKING FOR DUPE" && break
        ended && break
        sleep 0.1
    done
}
startRun
# On a busy machine wine now and then fails to load a program before any
# of it runs: the pane is dead and blank. Such a start is made once more.
if ended && [ -z "$(screen | tr -d '[:space:]')" ]; then
    "$tmux" -L "$socket" kill-window -t kestran:run
    startRun
fi
screen | grep -q "CHECKING FOR DUPE" || fail "no header on the console"
"$tmux" -L "$socket" send-keys -t run C-c
sleep 0.3
"$tmux" -L "$socket" send-keys -t run C-c
sleep 0.5
echo >"$scratch/release"
wait $holder
for _ in $(seq 300); do ended && break; sleep 0.1; done

ended || fail "the run did not end"
# tmux marks the pane dead when its terminal closes and learns the status
# only when it reaps the process. On a busy machine wine's process can end
# after tmux last looked for ended children, and tmux then waits for the
# next SIGCHLD: one is sent to it, which makes it look again.
server=$("$tmux" -L "$socket" display-message -p '#{pid}')
for _ in $(seq 100); do
    [ -n "$(pane '#{pane_dead_status}#{pane_dead_signal}')" ] && break
    kill -CHLD "$server" 2>/dev/null || true
    sleep 0.1
done
[ "$(pane '#{pane_dead_status}')" = 0 ] || fail "the run did not end with status 0 (status $(pane "#{pane_dead_status}"), signal $(pane "#{pane_dead_signal}"), $(pgrep -f "$windows" | wc -l) still running)"
screen | grep -q "PERFECT EXECUTION!" || fail "Ctrl-C stopped the run"
[ "$(cat "$scratch/KESTRAN.DAT")" != "$list_before" ] || fail "the record was not written"
# Colours: light green for the success line, dark grey for the credits.
screen | grep -q $'\033\\[92mPERFECT EXECUTION!' || fail "the success line is not light green"
screen | grep -q $'\033\\[90mKestran V1.1 by the Kestran Team' || fail "the credits are not dark grey"
echo "kestran.exe in a console: Ctrl-C ignored, colours shown"

#!/usr/bin/env bash
# Makes the README's two pictures from real runs of the built program, on a
# scratch copy of the example board whose sysop screen is SYSOP.ANS (so the
# notice is written in its ANSI form):
#   local-screen.png   the local screen of a caught caller: Bob Baker signs
#                      up with Jane's number, run in a detached tmux pane of
#                      80x25 and read back with its colours, as a run
#                      started by hand in a terminal shows it (the logon
#                      script's runs log the same lines without colours);
#   sysop-notice.png   the notice that run adds to SYSOP.ANS, as a host
#                      shows the .ANS form, or the @X form where it
#                      expands those codes.
# The README's captions say where each is seen.
# Both are drawn by ansilove in the PC font and colours a BBS caller sees.
# The runs' clock is set to the README's example report (faketime), so the
# pictures change only when the screens do.
#
#   bash tools/make-pictures.sh [OUTPUT_DIR]      (default: docs/pictures)
#
# It installs what it needs when it is missing (Debian packages) and builds
# kestran in build/; KESTRAN=path runs that binary instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
output=${1:-$root/docs/pictures}
source "$root/tools/debian-packages.sh"

if [ -n "${KESTRAN:-}" ]; then
    need_debian_packages "${kestran_picture_packages[@]}" || exit 1
    binary=$(realpath "$KESTRAN")
else
    need_debian_packages "${kestran_build_packages[@]}" "${kestran_picture_packages[@]}" || exit 1
    cmake -S "$root" -B "$root/build" >/dev/null
    cmake --build "$root/build" --target kestran -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
    binary=$root/build/kestran
fi
mkdir -p "$output"
output=$(realpath "$output")

# Short: tmux's socket path must stay under about 100 bytes.
scratch=$(mktemp -d /tmp/kestran-pictures-XXXXXX)
socket=$scratch/tmux.socket
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT
board=$scratch/board
cp -R "$root/example/board/." "$board"
printf '%s\r\n' 'node1\tribbs.sys' JOKER.DAT CALLERS.LOG SYSOP.ANS >"$board/KESTRAN.CFG"

# The example report's date and time; without faketime the runs take the
# real clock, and only the dates in the pictures differ.
clock=()
command -v faketime >/dev/null && clock=(faketime -f '2026-12-22 14:06:46')

# Jane's first logon records her number, without a terminal to draw on.
(cd "$board" && setsid -w "${clock[@]}" "$binary" >/dev/null)
printf '%s\r\n' 'KESTRAN DEMO BBS' 'Bob Baker' 38400 N 0 10 Y 555-0142 'Eugene, OR' ANSI >"$board/NODE1/TRIBBS.SYS"

# Bob's logon in a real terminal. The pane's shell reports the status in the
# pane's title once the run is over; the title travels behind everything
# the run wrote, so once tmux shows it, the screen is complete.
printf '%s\n' 'set -g status off' 'set -g default-shell /bin/sh' >"$scratch/tmux.conf"
quoted=$(printf '%q ' "${clock[@]}" "$binary")
env -u TMUX -u TMUX_PANE tmux -S "$socket" -f "$scratch/tmux.conf" new-session -d -s pictures -x 80 -y 25 \
    -c "$board" "$quoted; printf '\\033]2;exited %d\\033\\\\' \$?; exec sleep 300" </dev/null
status=
for _ in $(seq 1 500); do
    title=$(tmux -S "$socket" display-message -p -t pictures '#{pane_title}')
    [[ $title == "exited "* ]] && { status=${title#exited }; break; }
    sleep 0.02
done
[ "$status" = 0 ] || { echo "the run in tmux did not end with status 0 (${status:-still running})" >&2; exit 1; }
tmux -S "$socket" capture-pane -e -p -t pictures >"$scratch/screen.txt"
grep -q 'DUPLICATE PHONE NUMBER!!' "$scratch/screen.txt" ||
    { echo "the captured screen is not a caught caller's:" >&2; cat "$scratch/screen.txt" >&2; exit 1; }
grep -q 'ATTENTION SYSOP!' "$board/SYSOP.ANS" || { echo "SYSOP.ANS holds no notice" >&2; exit 1; }

# tmux writes only the attributes that change, and the bright colours as
# 90 to 97; a PC ANSI screen knows bold for bright and keeps it until a
# reset. So every colour change becomes the whole state, reset first, and
# the lines end in CR LF as in an .ANS file.
perl -e '
    local $/;
    $_ = <STDIN>;
    my ($fg, $bg, $bright, $blink) = (7, 0, 0, 0);
    s{\e\[([0-9;]*)m}{
        for my $n (length $1 ? split(/;/, $1) : (0)) {
            if    ($n == 0)              { ($fg, $bg, $bright, $blink) = (7, 0, 0, 0) }
            elsif ($n == 1)              { $bright = 1 }
            elsif ($n == 22)             { $bright = 0 }
            elsif ($n == 5)              { $blink = 1 }
            elsif ($n == 25)             { $blink = 0 }
            elsif ($n >= 30 && $n <= 37) { ($fg, $bright) = ($n - 30, 0) }
            elsif ($n >= 90 && $n <= 97) { ($fg, $bright) = ($n - 90, 1) }
            elsif ($n == 39)             { ($fg, $bright) = (7, 0) }
            elsif ($n >= 40 && $n <= 47) { $bg = $n - 40 }
            elsif ($n == 49)             { $bg = 0 }
        }
        "\e[0" . ($bright ? ";1" : "") . ($blink ? ";5" : "") . ";3${fg};4${bg}m"
    }ge;
    s/\n/\r\n/g;
    print $_, "\e[0m";' <"$scratch/screen.txt" >"$scratch/local-screen.ans"

ansilove -q -t ans -f 80x25 -c 80 -o "$output/local-screen.png" "$scratch/local-screen.ans"
ansilove -q -t ans -f 80x25 -c 80 -o "$output/sysop-notice.png" "$board/SYSOP.ANS"
echo "Made $output/local-screen.png and $output/sysop-notice.png"

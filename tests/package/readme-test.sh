#!/usr/bin/env bash
# Runs the README's worked example and its host recipe (the same
# /srv/kestran with line 1 of KESTRAN.CFG naming the host's drop files), and
# the first try of its nodes and the record taken off the list by hand, as
# their command blocks stand in README.md and docs/hosts.md, once with the
# source install and once
# with the Debian package, each unpacked into a scratch root, as a user
# who is not root. What a reader cannot do in a test is changed, and only
# that: /srv and /sbbs lie under the scratch root, the scripts' PATH starts
# with the scratch install's bin directories, the user is the one running
# the test (nobody when that is root) instead of a new `bbs`, so useradd
# is left out and `sudo su ... bbs` becomes `sh -c ...`.
#
# Usage: readme-test.sh BUILD_DIR CPACK SOURCE_DIR
# Exits 77 (skipped) when a tool is missing, except under CI=true.
set -euo pipefail
build=$(realpath "$1") cpack=$2 source=$(realpath "$3")
readme=$source/README.md
hosts=$source/docs/hosts.md
block() { bash "$source/tests/support/readme-block.sh" "$readme" "$1"; }
hosts_block() { bash "$source/tests/support/readme-block.sh" "$hosts" "$1"; }
source "$source/tests/package/needs-tools.sh"
need_tools "$cpack" dpkg-deb setsid
[ "$(id -u)" -ne 0 ] || need_tools setpriv

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-readme-XXXXXX")
# The recipe's read-only node directory must be made writable again before
# a user who is not root can remove what lies in it.
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"

# The two installs, as the README makes them.
DESTDIR=$work/source cmake --install "$build" --prefix /usr/local --strip >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
dpkg-deb -x "$work"/out/*.deb "$work/package"
[ -x "$work/source/usr/local/bin/kestran" ] || fail "the source install has no bin/kestran"
[ -x "$work/package/usr/bin/kestran" ] || fail "the package has no /usr/bin/kestran"
for doc in "$work/source/usr/local/share/doc/kestran" "$work/package/usr/share/doc/kestran"; do
    cmp -s "$readme" "$doc/README.md" || fail "${doc#"$work"/}/README.md is not the README"
    cmp -s "$hosts" "$doc/docs/hosts.md" || fail "${doc#"$work"/}/docs/hosts.md is not docs/hosts.md"
done

# The README's commands, changed only as said above, for a root $1 and an
# install unpacked in $2.
as_tested() {
    sed -E -e "s#(^|[^[:alnum:]_.])/(srv|sbbs)/#\\1$1/\\2/#g" \
        -e "s#PATH=/usr/local/bin:/usr/bin:#PATH=$2/usr/local/bin:$2/usr/bin:/usr/bin:#" \
        -e '/^useradd /d' -e "s#bbs:bbs#$(as_user id -un):$(as_user id -gn)#g" \
        -e 's#^(sudo )?su -s /bin/sh -c (.*) bbs$#sh -c \2#'
}
as_user() {
    if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi
}
# Runs standard input as a shell script as that user, without a terminal.
run_as_user() { cat >"$work/script.sh"; chmod 644 "$work/script.sh"; as_user setsid -w sh -e "$work/script.sh"; }

expect_start() {  # FILE, expected first lines on standard input (CR LF taken off FILE)
    local lines
    lines=$(wc -l <"$work/want")
    if ! diff <(cat "$work/want") <(tr -d '\r' <"$1" | head -n "$lines") >"$work/diff"; then
        cat "$work/diff" >&2
        fail "$2"
    fi
}
mask() { sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/MM-DD-YYYY/g; s/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g' "$@"; }

# The manual page's example shows the same logon script.
block "useradd --system --user-group --no-create-home bbs" | sed -n '/^#!\/bin\/sh$/,/^EOF$/p' | sed '$d' >"$work/script.readme"
sed -n '/^#!\/bin\/sh$/,/^\.Ed$/p' "$source/man/kestran.1" | sed '$d' >"$work/script.manual"
[ -s "$work/script.readme" ] && cmp -s "$work/script.readme" "$work/script.manual" ||
    fail "the manual page's logon script is not the README's: $(diff "$work/script.readme" "$work/script.manual")"

# A scratch root with the host's node directories, owned by the user.
new_root() {
    mkdir -p "$1/srv" "$1/sbbs/node1" "$1/sbbs/node2"
    if [ "$(id -u)" -eq 0 ]; then chown -R nobody:nogroup "$1"; fi
}
for install in source package; do
    root=$work/$install-root
    new_root "$root"
    bbs=$root/srv/kestran

    # The worked example: set-up, her first logon on node 1 and its log,
    # her next one there, and Bob Baker's with her number on node 2.
    block "useradd --system --user-group --no-create-home bbs" | as_tested "$root" "$work/$install" | run_as_user ||
        fail "$install: the worked example's set-up failed"
    hosts_block "printf '%s\\r\\n' 'KESTRAN DEMO BBS' 'Jane Q. Caller' 38400 N 0 10 Y 555-0142 'Springfield, OR' ANSI \\" |
        as_tested "$root" "$work/$install" | run_as_user >"$work/first" || fail "$install: the first logon failed"
    hosts_block "Kestran V1.1 Kestran Team - kestran@example.org" >"$work/want"
    expect_start "$work/first" "$install: the first logon's screen is not the README's"
    printf '%s\r\n' "555-0142 Jane Q. Caller Calling From Springfield, OR" | cmp -s - "$bbs/KESTRAN.DAT" ||
        fail "$install: KESTRAN.DAT is not the README's line"
    # Her next logon, on node 1 again: what it added to node 1's log.
    logged=$(wc -c <"$bbs/node1/kestran.log")
    echo "$bbs/kestran.sh 1" | run_as_user || fail "$install: her next logon failed"
    tail -c +$((logged + 1)) "$bbs/node1/kestran.log" >"$work/second"
    { echo "CHECKING FOR DUPE ACCOUNT......."; hosts_block "KNOWN CALLER.... NUMBER ALREADY IN KESTRAN.DAT" |
        sed '1i\\'; } >"$work/want"
    tail -n +3 "$work/second" >"$work/second.body"
    expect_start "$work/second.body" "$install: her next logon's screen is not the README's"
    [ ! -e "$bbs/JOKER.DAT" ] || fail "$install: her next logon wrote JOKER.DAT"
    hosts_block "printf '%s\\r\\n' 'KESTRAN DEMO BBS' 'Bob Baker' 38400 N 0 10 Y 555-0142 'Eugene, OR' ANSI \\" |
        as_tested "$root" "$work/$install" | run_as_user >"$work/third" || fail "$install: Bob Baker's logon failed"
    { echo "CHECKING FOR DUPE ACCOUNT......."; hosts_block "DUPLICATE PHONE NUMBER!! SECOND ACCOUNT WILL BE TERMINATED!!" |
        sed '1i\\'; } >"$work/want"
    tail -n +3 "$work/third" >"$work/third.body"
    expect_start "$work/third.body" "$install: Bob Baker's screen is not the README's"
    printf 'Bob Baker\r\n' | cmp -s - "$bbs/JOKER.DAT" || fail "$install: JOKER.DAT is not the README's"
    hosts_block "***********************************************" | mask >"$work/want"
    mask "$bbs/CALLERS.LOG" >"$work/log.masked"
    expect_start "$work/log.masked" "$install: CALLERS.LOG is not the README's"

    # Bob shares her telephone: the sysop accepts him, he is known at his
    # next logon, and the record comes off again as the README says.
    jane="555-0142 Jane Q. Caller Calling From Springfield, OR" bob="555-0142 Bob Baker Calling From Eugene, OR"
    { echo "PATH=$work/$install/usr/local/bin:$work/$install/usr/bin:\$PATH"
      block "sudo su -s /bin/sh -c \"cd /srv/kestran/node2 && kestran --add '555-0142' 'Bob Baker' 'Eugene, OR'\" bbs" |
          as_tested "$root" "$work/$install"; } | run_as_user >"$work/add" 2>&1 || fail "$install: kestran --add failed"
    echo "KESTRAN.DAT: added $bob" | cmp -s - "$work/add" || fail "$install: kestran --add said: $(cat "$work/add")"
    printf '%s\r\n' "$jane" "$bob" | cmp -s - "$bbs/KESTRAN.DAT" || fail "$install: --add did not append Bob's line"
    logged=$(wc -c <"$bbs/node2/kestran.log")
    echo "$bbs/kestran.sh 2" | run_as_user || fail "$install: Bob's next logon failed"
    tail -c +$((logged + 1)) "$bbs/node2/kestran.log" | grep -q "KNOWN CALLER" ||
        fail "$install: Bob was not known after --add"
    printf 'Bob Baker\r\n' | cmp -s - "$bbs/JOKER.DAT" || fail "$install: Bob's next logon wrote JOKER.DAT"
    hosts_block "   cp -p /srv/kestran/KESTRAN.DAT /srv/kestran/KESTRAN.DAT.bak" | as_tested "$root" "$work/$install" |
        run_as_user >"$work/remove" || fail "$install: taking the record off failed"
    [ "$(cat "$work/remove")" = "2:$bob"$'\r' ] || fail "$install: grep -n showed: $(cat "$work/remove")"
    printf '%s\r\n' "$jane" | cmp -s - "$bbs/KESTRAN.DAT" || fail "$install: Bob's record did not come off alone"
    [ -L "$bbs/node1/KESTRAN.DAT" ] && [ -L "$bbs/node2/KESTRAN.DAT" ] || fail "$install: a node lost its link"

    # The host recipe on a fresh board: the worked example's set-up with
    # the host's drop files on line 1, and its script with a node, with a
    # node directory it cannot write its log into, and with a missing node.
    root=$work/$install-host
    new_root "$root"
    block "useradd --system --user-group --no-create-home bbs" | as_tested "$root" "$work/$install" | run_as_user ||
        fail "$install: the host recipe's set-up failed"
    block "cd /srv/kestran" | as_tested "$root" "$work/$install" | run_as_user ||
        fail "$install: the host recipe's line 1 failed"
    for node in 1 2; do
        printf '%s\r\n' BBS "Caller $node" 38400 N 0 10 Y "555-010$node" Here ANSI >"$root/sbbs/node$node/TRIBBS.SYS"
    done
    echo "chmod a-w $root/srv/kestran/node2" | run_as_user
    for node in 1 2 3; do
        echo "$root/srv/kestran/kestran.sh $node" | run_as_user >"$work/wrapper.$node" 2>&1 ||
            fail "$install: kestran.sh $node exited with status $?"
        [ "$node" -eq 3 ] || [ ! -s "$work/wrapper.$node" ] ||
            fail "$install: kestran.sh $node wrote: $(cat "$work/wrapper.$node")"
    done
    grep -q "NO DUPLICATE NUMBER FOUND" "$root/srv/kestran/node1/kestran.log" ||
        fail "$install: node 1's kestran.log lacks the run"
    [ ! -e "$root/srv/kestran/node2/kestran.log" ] || fail "$install: kestran.log appeared in a read-only node"
    [ "$(grep -c 'Calling From Here' "$root/srv/kestran/KESTRAN.DAT")" -eq 2 ] ||
        fail "$install: the two nodes did not both record their caller"
done
echo "README worked example and host recipe: source install and package OK"

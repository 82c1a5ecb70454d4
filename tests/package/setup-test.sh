#!/usr/bin/env bash
# Runs kestran-setup as the README and docs/hosts.md give it, from their own
# text, on an install unpacked into a scratch root: the first try without a
# host, Synchronet's and WWIV's presets, a second run over what the first
# made, and its refusals. As root, it runs once as root for the user nobody
# (instead of a new bbs) and once as nobody; as another user, as that user.
# What a reader cannot do in a test is changed, and only that: --dir and
# --bbs-dir put /srv/kestran and the host under the scratch root, and
# --create-user becomes --user nobody.
#
# Usage: setup-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
source "$source/tests/package/needs-tools.sh"
need_tools setsid
[ "$(id -u)" -ne 0 ] || need_tools setpriv
block() { bash "$source/tests/support/readme-block.sh" "$source/$1" "$2"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestran-setup-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
DESTDIR=$work/inst cmake --install "$build" --prefix /usr/local >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
export PATH=$work/inst/usr/local/bin:$PATH
[ -x "$work/inst/usr/local/bin/kestran-setup" ] || fail "the install has no bin/kestran-setup"

nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
# The command of a block, for a scratch root $1, run by $2 (root or user).
run_block() {
    local root=$1 by=$2 command
    command=$(cat)
    command="$command --dir $root/srv/kestran"
    case $command in *--host*) command="$command --bbs-dir $root/${3:-sbbs}" ;; esac
    if [ "$by" = root ]; then
        command=${command/--create-user/--user nobody}
        setsid -w sh -c "$command" </dev/null
    else
        command=${command/ --create-user/}
        if [ "$(id -u)" -eq 0 ]; then nobody setsid -w sh -c "$command" </dev/null; else setsid -w sh -c "$command" </dev/null; fi
    fi
}
crlf_lines() { tr -d '\r' <"$1" | sed -n "$2p"; }

users=(user)
[ "$(id -u)" -ne 0 ] || users=(root user)
for by in "${users[@]}"; do
    # The first try: two nodes, their drop files in the node directories.
    root=$work/$by-try
    mkdir -p "$root"
    [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$root"
    dir=$root/srv/kestran
    status=0
    block README.md "kestran-setup --create-user" | run_block "$root" "$by" >"$work/out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || { cat "$work/out" >&2; fail "$by: a fresh board's check exited $status, not 1 for the missing drop files"; }
    for made in "$dir/" "$dir/KESTRAN.DAT" "$dir/node1/" "$dir/node1/KESTRAN.CFG" "$dir/node2/KESTRAN.CFG" \
                "$dir/node2/KESTRAN.DAT -> ../KESTRAN.DAT" "$dir/kestran.sh"; do
        grep -qxF "made     $made" "$work/out" || { cat "$work/out" >&2; fail "$by: no 'made $made'"; }
    done
    [ "$(grep -c '^PROBLEM' "$work/out")" -eq 2 ] && [ "$(grep -c '^PROBLEM drop file TRIBBS.SYS: not found' "$work/out")" -eq 2 ] ||
        { cat "$work/out" >&2; fail "$by: a fresh board's checks found more than the two missing drop files"; }
    [ "$(find "$dir" ! -user nobody | wc -l)" -eq 0 ] || [ "$(id -u)" -ne 0 ] ||
        fail "$by: not everything made is nobody's: $(find "$dir" ! -user nobody)"
    [ "$(readlink "$dir/node2/KESTRAN.DAT")" = ../KESTRAN.DAT ] || fail "$by: node2's link is not ../KESTRAN.DAT"
    printf '%s\r\n' TRIBBS.SYS '..\JOKER.DAT' '..\CALLERS.LOG' '..\SYSOP.BBS' | cmp -s - "$dir/node1/KESTRAN.CFG" ||
        fail "$by: node1's KESTRAN.CFG is not the README's: $(cat -A "$dir/node1/KESTRAN.CFG")"
    # The logon script is the README's, for the directory made.
    block README.md "useradd --system --user-group --no-create-home bbs" | sed -n '/^#!\/bin\/sh$/,/^EOF$/p' | sed '$d' |
        sed "s#/srv/kestran#$dir#" | cmp -s - "$dir/kestran.sh" || fail "$by: kestran.sh is not the README's logon script"
    [ -x "$dir/kestran.sh" ] || fail "$by: kestran.sh cannot be run"
    # Its PATH finds the scratch install.
    sed -i "s#^PATH=#PATH=$work/inst/usr/local/bin:#" "$dir/kestran.sh"

    # A caller on each node; then the same command again over it all, with
    # a third node whose KESTRAN.CFG the sysop wrote first.
    for node in 1 2; do
        printf '%s\r\n' BBS "Caller $node" 38400 N 0 10 Y "555-010$node" Here ANSI >"$dir/node$node/TRIBBS.SYS"
    done
    mkdir "$dir/node3"
    printf 'DOOR.SYS\r\nmine\r\n' >"$dir/node3/KESTRAN.CFG"
    [ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$dir"
    if [ "$(id -u)" -eq 0 ]; then nobody "$dir/kestran.sh" 1; else "$dir/kestran.sh" 1; fi
    grep -q "NO DUPLICATE NUMBER FOUND" "$dir/node1/kestran.log" || fail "$by: node 1's first run did not record its caller"
    (cd "$dir" && find . -exec stat -c '%n %s %U %a' {} + | sort && cat KESTRAN.DAT node*/KESTRAN.CFG) >"$work/before"
    status=0
    block README.md "kestran-setup --create-user" | sed 's/$/ --nodes 2/' | run_block "$root" "$by" >"$work/again" 2>&1 ||
        status=$?
    [ "$status" -eq 0 ] || { cat "$work/again" >&2; fail "$by: the second run's checks exited $status with both drop files there"; }
    ! grep -q '^made' "$work/again" || fail "$by: the second run made $(grep '^made' "$work/again")"
    grep -q '^nothing made' "$work/again" || fail "$by: the second run did not say that it made nothing"
    (cd "$dir" && find . -exec stat -c '%n %s %U %a' {} + | sort && cat KESTRAN.DAT node*/KESTRAN.CFG) | grep -v '^\./node[12]/kestran.log ' |
        cmp -s - <(grep -v '^\./node[12]/kestran.log ' "$work/before") || fail "$by: the second run changed a file"
    # node 3 is new to this run: its KESTRAN.CFG stays the sysop's.
    status=0
    block README.md "kestran-setup --create-user" | sed 's/$/ --nodes 3/' | run_block "$root" "$by" >"$work/third" 2>&1 ||
        status=$?
    grep -qxF "kept     $dir/node3/KESTRAN.CFG" "$work/third" && grep -qxF "made     $dir/node3/KESTRAN.DAT -> ../KESTRAN.DAT" "$work/third" ||
        { cat "$work/third" >&2; fail "$by: node 3's run did not keep its KESTRAN.CFG and make its link"; }
    printf 'DOOR.SYS\r\nmine\r\n' | cmp -s - "$dir/node3/KESTRAN.CFG" || fail "$by: node 3's own KESTRAN.CFG was changed"

    # Synchronet's preset, for a host directory owned by the BBS user.
    root=$work/$by-sbbs
    mkdir -p "$root/sbbs/ctrl"
    [ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$root"
    dir=$root/srv/kestran
    block README.md "kestran-setup --host synchronet --nodes 4" | run_block "$root" "$by" >"$work/sbbs" 2>&1 || true
    [ "$(crlf_lines "$dir/node3/KESTRAN.CFG" 1)" = "$root/sbbs/node3/TRIBBS.SYS" ] &&
        [ "$(crlf_lines "$dir/node3/KESTRAN.CFG" 4)" = "$root/sbbs/text/menu/logon99.msg" ] ||
        { cat "$work/sbbs" >&2; fail "$by: Synchronet's node 3 has not its drop file and logon screen: $(cat -A "$dir/node3/KESTRAN.CFG")"; }
    [ -d "$dir/node4" ] && [ ! -e "$dir/node5" ] || fail "$by: --nodes 4 did not make four nodes"
    [ "$(id -u)" -ne 0 ] || [ "$(stat -c %U "$dir/node4/KESTRAN.CFG")" = nobody ] ||
        fail "$by: the files are not given to the owner of Synchronet's directory"
    # Its installer file carries the settings of docs/hosts.md, for this
    # directory (Synchronet's values of the names it uses).
    ini=$dir/install-xtrn.ini
    [ -f "$ini" ] || { cat "$work/sbbs" >&2; fail "$by: no install-xtrn.ini for Synchronet"; }
    key() { sed -n "/^\\[$1\\]/,/^\\[/s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*//p" "$3" | head -n 1; }
    value() {
        local expression
        expression=$(key prog:KESTRAN "$1" "$ini" | sed -e 's/XTRN_MULTIUSER/1/; s/XTRN_EVENTONLY/0x20/; s/XTRN_NATIVE/0x4000/' \
            -e 's/XTRN_TRIBBS/11/; s/EVENT_LOGON/1/')
        printf '%d' "$((expression))"
    }
    hosts=$(block docs/hosts.md "   [prog:MAIN:KESTRAN]" | sed 's/^ *//' | sed "s#/srv/kestran#$dir#")
    for setting in settings type event; do
        [ "$(value $setting)" = "$(printf '%d' "$(echo "$hosts" | sed -n "s/^$setting=//p")")" ] ||
            fail "$by: install-xtrn.ini's $setting is not docs/hosts.md's"
    done
    for setting in cmd startup_dir; do
        [ "$(key prog:KESTRAN $setting "$ini")" = "$(echo "$hosts" | sed -n "s/^$setting=//p")" ] ||
            fail "$by: install-xtrn.ini's $setting is not docs/hosts.md's, for $dir"
    done
    [ "$(key ini:main.ini:newuser keys "$ini")" = questions ] || fail "$by: install-xtrn.ini does not ask for the phone"

    # WWIV's preset.
    root=$work/$by-wwiv
    mkdir -p "$root/opt/wwiv"
    [ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$root"
    block docs/hosts.md "   kestran-setup --host wwiv --nodes 4" | run_block "$root" "$by" opt/wwiv >"$work/wwiv" 2>&1 || true
    [ "$(crlf_lines "$root/srv/kestran/node2/KESTRAN.CFG" 1)" = "$root/opt/wwiv/e/2/temp/door.sys" ] &&
        [ "$(crlf_lines "$root/srv/kestran/node2/KESTRAN.CFG" 4)" = "$root/opt/wwiv/gfiles/sl255.ans" ] ||
        { cat "$work/wwiv" >&2; fail "$by: WWIV's node 2 has not its drop file and logon screen"; }
    [ ! -e "$root/srv/kestran/install-xtrn.ini" ] || fail "$by: WWIV's directory got Synchronet's installer file"
done

# What it refuses, before it makes anything.
for options in "--nodes 0" "--nodes x" "--host pcboard" "--dir relative" "--dir /tmp/a\"b" "--bbs-dir /x" "--nodes"; do
    status=0
    # The last --dir given counts, so a refusal that failed would make
    # nothing outside the scratch directory.
    kestran-setup --dir "$work/refused" $options >"$work/refusal" 2>&1 || status=$?
    [ "$status" -eq 2 ] && [ ! -e "$work/refused" ] && grep -q '^kestran-setup: ' "$work/refusal" ||
        fail "kestran-setup $options: exited $status, made $(ls "$work/refused" 2>&1): $(cat "$work/refusal")"
done
# A node directory that is a link, which a BBS user could plant for root's
# next run: refused, and nothing written where it leads.
mkdir -p "$work/linked/kestran" "$work/elsewhere"
ln -s "$work/elsewhere" "$work/linked/kestran/node1"
status=0
kestran-setup --dir "$work/linked/kestran" --nodes 1 --user "$(id -un)" >"$work/refusal" 2>&1 || status=$?
[ "$status" -eq 2 ] && [ -z "$(ls -A "$work/elsewhere")" ] ||
    fail "a linked node directory: exited $status, wrote $(ls -A "$work/elsewhere"): $(cat "$work/refusal")"
if [ "$(id -u)" -eq 0 ]; then
    status=0
    nobody kestran-setup --create-user --dir "$work/refused" >"$work/refusal" 2>&1 || status=$?
    [ "$status" -eq 2 ] && [ ! -e "$work/refused" ] || fail "--create-user as nobody: exited $status"
    status=0
    kestran-setup --user no-such-user-here --dir "$work/refused" >"$work/refusal" 2>&1 || status=$?
    [ "$status" -eq 2 ] && [ ! -e "$work/refused" ] || fail "a missing user without --create-user: exited $status"
fi
echo "kestran-setup from the README and docs/hosts.md: first try, Synchronet, WWIV, a second run and refusals OK"

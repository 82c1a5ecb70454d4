# Sourced by example/demo.sh and tests/run-all.sh, so that each does its own
# set-up on a fresh Debian (12 or later): it installs the Debian packages it
# needs when some are missing, as root or through sudo. A user with neither
# is shown the exact command to run as root. Run as a command, it installs
# the sets it is given by name:
#     bash tools/debian-packages.sh contributors    (or build, tests)

# What building the program needs.
kestran_build_packages=(cmake g++ make)
# What the tests need on top: GoogleTest, the tools the end-to-end, screen
# and package tests run, and clang with its run-time for the fuzzers.
kestran_test_packages=(libgtest-dev libgmock-dev faketime dpkg-dev file mandoc man-db lintian tmux
                       clang libclang-rt-dev)
# What working on the code needs beyond that: git, clang-format for
# `git clang-format`, and man to read the manual page (a minimal Debian has
# none of them).
kestran_contributors_packages=(git clang-format man-db)

# need_debian_packages PACKAGE...: returns 0 once all are installed, 1 when
# they cannot be installed from here.
need_debian_packages() {
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "Not a Debian system: make sure these (Debian names) are installed: $*" >&2
        return 0
    fi
    local package missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "These Debian packages are missing: ${missing[*]}" >&2
            echo "Install them as root, then run this command again:" >&2
            echo "    apt-get update && apt-get install -y ${missing[*]}" >&2
            return 1
        fi
        as_root=(sudo)
    fi
    echo "Installing the missing Debian packages: ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    [ $# -gt 0 ] || { echo "usage: $0 build|tests|contributors..." >&2; exit 2; }
    packages=()
    for set in "$@"; do
        case $set in
        build) packages+=("${kestran_build_packages[@]}") ;;
        tests) packages+=("${kestran_test_packages[@]}") ;;
        contributors) packages+=("${kestran_contributors_packages[@]}") ;;
        *) echo "no such set: $set (build, tests or contributors)" >&2; exit 2 ;;
        esac
    done
    need_debian_packages "${packages[@]}"
fi

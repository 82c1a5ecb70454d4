# Sourced by example/demo.sh, tests/run-all.sh and tests/windows/run.sh, so
# that each does its own set-up on a fresh Debian (12 or later): it installs
# the Debian packages it needs when some are missing, as root or through
# sudo. A user with neither is shown the exact command to run as root. Run
# as a command, it installs the sets it is given by name:
#     bash tools/debian-packages.sh build package windows tests windows-tests contributors pictures

# What building the program needs.
kestran_build_packages=(cmake g++ make)
# What the Debian package (`--target package`) needs on top: CPack finds the
# program's library dependencies with dpkg-shlibdeps and file.
kestran_package_packages=(dpkg-dev file)
# What the Windows ZIP needs on top: the cross compiler, and mandoc and col
# (bsdextrautils) for its manual.
kestran_windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mandoc bsdextrautils)
# What the tests need on top of the build and the Debian package:
# GoogleTest, the tools the end-to-end, screen and package tests run, and
# clang with its run-time for the fuzzers.
kestran_test_packages=(libgtest-dev libgmock-dev faketime "${kestran_package_packages[@]}" mandoc man-db lintian
                       tmux ansilove clang libclang-rt-dev)
# What the Windows suite needs on top of the Windows ZIP: wine to run the
# programs, GoogleTest's sources to cross-build it, and the tools its
# checks use.
kestran_windows_test_packages=(wine64 googletest unzip python3 tmux)
# What working on the code needs beyond that: git, clang-format for
# `git clang-format`, and man to read the manual page (a minimal Debian has
# none of them).
kestran_contributors_packages=(git clang-format man-db)
# What tools/make-pictures.sh needs to draw the README's pictures from real
# runs: a terminal to run in, the BBS screen renderer and a fixed clock.
kestran_picture_packages=(tmux ansilove faketime)

# need_debian_packages PACKAGE...: returns 0 once all are installed, 1 when
# they cannot be installed from here.
need_debian_packages() {
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "Not a Debian system: make sure these (Debian names) are installed: $*" >&2
        return 0
    fi
    local package missing=()
    for package in "$@"; do
        # A package that several sets name is asked for once.
        [[ " ${missing[*]} " != *" $package "* ]] || continue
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
    sets="build, package, windows, tests, windows-tests, contributors or pictures"
    [ $# -gt 0 ] || { echo "usage: $0 SET... (each of $sets)" >&2; exit 2; }
    packages=()
    for set in "$@"; do
        case $set in
        build) packages+=("${kestran_build_packages[@]}") ;;
        package) packages+=("${kestran_package_packages[@]}") ;;
        windows) packages+=("${kestran_windows_packages[@]}") ;;
        tests) packages+=("${kestran_test_packages[@]}") ;;
        windows-tests) packages+=("${kestran_windows_test_packages[@]}") ;;
        contributors) packages+=("${kestran_contributors_packages[@]}") ;;
        pictures) packages+=("${kestran_picture_packages[@]}") ;;
        *) echo "no such set: $set ($sets)" >&2; exit 2 ;;
        esac
    done
    need_debian_packages "${packages[@]}"
fi

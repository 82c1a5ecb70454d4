# Sourced by the package tests. fail MESSAGE ends the test as failed;
# need_tools TOOL... ends it as skipped (77, CTest's SKIP_RETURN_CODE here)
# when one is missing, saying which, except under CI=true, where a missing
# tool is a failure.
fail() { echo "FAIL: $*" >&2; exit 1; }
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            [ "${CI:-}" = true ] && fail "$tool is missing (CI must install it)"
            echo "SKIP: a tool is missing: $tool is not installed"
            exit 77
        fi
    done
}

# Sourced by the scripts that picture the program in a virtual window, with the caller's arguments
# [<build dir>] [<output dir>]: moves to the repository's root and sets build, out (made, absolute),
# program, a fresh data folder removed on exit, and the administrator's password from the environment.
# A script that pictures a test's window instead (window_test=1 before sourcing) needs neither the
# program nor the password; it runs its cases with test_in_window.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
if [ -z "${window_test:-}" ]; then
  program="$(cd "$build/bin" && pwd)/lumevia4"
  password="${LMV_ADMIN_PASSWORD:?set LMV_ADMIN_PASSWORD to the default administrator password (README: First login)}"
fi

# test_in_window <test target> <case>...: builds a QML test program and runs the cases in a
# 1024x768 virtual window on the fresh data folder, with LMV_REVIEW_SHOTS set to the output folder.
test_in_window() {
  local target="$1"
  shift
  cmake --build "$build" -j3 --target "$target" >/dev/null
  XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" TMPDIR="$data" LC_ALL=C.UTF-8 TZ=UTC \
    LMV_REVIEW_SHOTS="$out" QT_QPA_PLATFORM=xcb timeout 300 \
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/bin/$target" "$@"
}

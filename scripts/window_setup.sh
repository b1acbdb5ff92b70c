# Sourced by the scripts that picture the program in a virtual window, with the caller's arguments
# [<build dir>] [<output dir>]: moves to the repository's root and sets build, out (made, absolute),
# program, a fresh data folder removed on exit, and the administrator's password from the environment.
# Default output folder: <build dir>/screens.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
program="$(cd "$build/bin" && pwd)/lumevia4"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# The scripts that log in to the program need the administrator's password; those that picture a
# test program (it logs in by itself) set window_needs_password=no before sourcing.
if [ "${window_needs_password:-yes}" = yes ]; then
  password="${LMV_ADMIN_PASSWORD:?set LMV_ADMIN_PASSWORD to the default administrator password (README: First login)}"
fi

# Runs a test program that saves its pictures into $out (LMV_SHOT_DIR) in a 1024x768 window under
# Xvfb, with the fresh data folder; the arguments are the program and its own arguments.
show_test_pictures() {
  mkdir -p "$data/tmp"
  XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" XDG_CACHE_HOME="$data/cache" TMPDIR="$data/tmp" \
    LMV_SHOT_DIR="$out" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 TZ=UTC timeout 300 \
    xvfb-run -a -s "-screen 0 1024x768x24" "$@"
}

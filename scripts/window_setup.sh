# Sourced by the scripts that picture the program in a virtual window, with the caller's arguments
# [<build dir>] [<output dir>]: moves to the repository's root (scripts/draw_setup.sh, whose fresh
# data folder the program gets) and sets build, out (made, absolute), program, and the
# administrator's password from the environment (a script that does not log in sets no_login=1
# before and is not asked for it; one that pictures a test's window sets window_test=1 and runs its
# cases with test_in_window; one that needs a larger screen than 1024x768 sets screen_size, e.g.
# screen_size=1280x1024).
source "$(dirname "${BASH_SOURCE[0]}")/draw_setup.sh"
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
program="$(cd "$build/bin" && pwd)/lumevia4"
if [ -z "${no_login:-}${window_test:-}" ]; then
  password="${LMV_ADMIN_PASSWORD:?set LMV_ADMIN_PASSWORD to the default administrator password (README: First login)}"
fi

# in_window [NAME=value...] <script>: runs the bash script in_xvfb with LMV_PROGRAM, OUT and
# PASSWORD (and the given variables) in its environment and the helpers of
# scripts/window_session.sh defined; Qt Quick programs started there log each rendered frame.
in_window() {
  local script="${!#}"
  in_xvfb LMV_PROGRAM="$program" OUT="$out" PASSWORD="${password:-}" LMV_SCREEN_SIZE="$screen_size" \
    QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true" LMV_WINDOW_SESSION="$PWD/scripts/window_session.sh" "${@:1:$#-1}" \
    bash -c 'source "$LMV_WINDOW_SESSION"'"
$script"
}

# test_in_window <test target> <case>...: builds a QML test program and runs the cases in a
# virtual window (screen_size) on the fresh data folder, with LMV_REVIEW_SHOTS set to the output
# folder.
test_in_window() {
  local target="$1"
  shift
  cmake --build "$build" -j3 --target "$target" >/dev/null
  in_xvfb TMPDIR="$data" LC_ALL=C.UTF-8 TZ=UTC LMV_REVIEW_SHOTS="$out" timeout 300 \
    "$build/tests/bin/$target" "$@"
}

# show_test_pictures <program> [args...]: runs a test program that saves its pictures into $out
# (LMV_SHOT_DIR) in a window under Xvfb (screen_size), with the fresh data folder.
show_test_pictures() {
  mkdir -p "$data/tmp"
  in_xvfb XDG_CACHE_HOME="$data/cache" TMPDIR="$data/tmp" LMV_SHOT_DIR="$out" LC_ALL=C.UTF-8 TZ=UTC \
    timeout 300 "$@"
}

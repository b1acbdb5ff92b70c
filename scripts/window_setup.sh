# Sourced by the scripts that picture the program in a virtual window, with the caller's arguments
# [<build dir>] [<output dir>]: moves to the repository's root (scripts/draw_setup.sh, whose fresh
# data folder the program gets) and sets build, out (made, absolute), program, and the
# administrator's password from the environment (a script that does not log in sets no_login=1
# before and is not asked for it).
source "$(dirname "${BASH_SOURCE[0]}")/draw_setup.sh"
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
program="$(cd "$build/bin" && pwd)/lumevia4"
if [ -z "${no_login:-}" ]; then
  password="${LMV_ADMIN_PASSWORD:?set LMV_ADMIN_PASSWORD to the default administrator password (README: First login)}"
fi

# in_window [NAME=value...] <script>: runs the bash script in_xvfb with LMV_PROGRAM, OUT and
# PASSWORD (and the given variables) in its environment and the helpers of
# scripts/window_session.sh defined.
in_window() {
  local script="${!#}"
  in_xvfb LMV_PROGRAM="$program" OUT="$out" PASSWORD="${password:-}" \
    LMV_WINDOW_SESSION="$PWD/scripts/window_session.sh" "${@:1:$#-1}" \
    bash -c 'source "$LMV_WINDOW_SESSION"'"
$script"
}

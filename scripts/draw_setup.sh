# Sourced by the scripts that draw pictures with the build's programs (lmv_qmlshot, the shot programs
# of tests/, the program itself): moves to the repository's root and makes a fresh data folder,
# removed on exit, for the programs it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
screen_size="${screen_size:-1024x768}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# draw_offscreen <qml file> [args...]: lmv_qmlshot without a window, software scene graph (pictures
# committed to the repository, the same on any machine).
draw_offscreen() {
  XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 60 build/bin/lmv_qmlshot "$@"
}

# in_xvfb [NAME=value...] <program> [args...]: the program in a real window on a virtual X display
# of screen_size (set before sourcing; default 1024x768), with the data folder and the given
# variables in its environment.
in_xvfb() {
  local vars=()
  while [ $# -gt 0 ] && [[ "$1" == [A-Za-z_]*=* ]]; do vars+=("$1"); shift; done
  env XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" QT_QPA_PLATFORM=xcb "${vars[@]}" \
    xvfb-run -a -s "-screen 0 ${screen_size}x24" "$@"
}

# draw_in_window <qml file> [args...]: lmv_qmlshot in a real window on the virtual display, drawn
# as the program draws (OpenGL), bounded in time.
draw_in_window() { in_xvfb timeout 120 build/bin/lmv_qmlshot "$@"; }

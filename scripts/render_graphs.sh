#!/usr/bin/env bash
# Draws the graph item in its four display modes (tests/ui/graph/GraphModes.qml) in a real window
# under Xvfb and saves it as a PNG. Needs build/bin/lmv_qmlshot
# (cmake --build build --target lmv_qmlshot). Not run by CI.
# Usage: scripts/render_graphs.sh [<out.png>]   (default build/graph_modes.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/graph_modes.png}")"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb timeout 120 \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/lmv_qmlshot tests/ui/graph/GraphModes.qml "$out" --wait 1500
echo "graphs: $out"

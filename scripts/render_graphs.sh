#!/usr/bin/env bash
# Draws the graph item in its four display modes (tests/ui/graph/GraphModes.qml) and the
# whole-examination graphs of a ten-minute recording (tests/ui/graph/GraphExamination.qml) in a
# real window under Xvfb and saves them as PNGs. Needs build/bin/lmv_qmlshot
# (cmake --build build --target lmv_qmlshot). Not run by CI.
# Usage: scripts/render_graphs.sh [<out.png>]   (default build/graph_modes.png; the examination
# beside it as graph_examination.png)
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath -m "${1:-build/graph_modes.png}")"
draw_in_window tests/ui/graph/GraphModes.qml "$out" --wait 1500
examination="$(dirname "$out")/graph_examination.png"
draw_in_window tests/ui/graph/GraphExamination.qml "$examination" --wait 1500
echo "graphs: $out $examination"

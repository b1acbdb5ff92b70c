#!/usr/bin/env bash
# Redraws the icon set of the QML library (LMV_Common/images/*.png) from scripts/icons/DrawIcons.qml
# with build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot). Not part of the build: run
# it after changing an icon and commit the PNGs. Usage: scripts/draw_icons.sh [<output folder>]
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath "${1:-LMV_Common/images}")"
draw_offscreen scripts/icons/DrawIcons.qml --arg "$out"
echo "icons written to $out"

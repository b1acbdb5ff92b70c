#!/usr/bin/env bash
# Redraws the icon set of the QML library (LMV_Common/images/*.png) from scripts/icons/DrawIcons.qml
# with build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot). Not part of the build: run
# it after changing an icon and commit the PNGs. Usage: scripts/draw_icons.sh [<output folder>]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath "${1:-LMV_Common/images}")"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 60 build/bin/lmv_qmlshot scripts/icons/DrawIcons.qml --arg "$out"
echo "icons written to $out"

#!/usr/bin/env bash
# Shows the camera processor's preview in a real window under Xvfb, fed by a stand-in camera
# drawing a test card, once plain and once with brightness and contrast, and saves both as PNGs.
# Needs build/bin/lmv_camerashot (cmake --build build --target lmv_camerashot). Not run by CI.
# Usage: scripts/render_camera_preview.sh [<out folder>]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build}")"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
for args in "plain:--brightness 0 --contrast 0" "adjusted:--brightness 0.2 --contrast 0.5"; do
  name="${args%%:*}"
  XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb timeout 60 \
    xvfb-run -a -s "-screen 0 1024x768x24" \
    build/bin/lmv_camerashot "$out/camera_preview_$name.png" ${args#*:}
done

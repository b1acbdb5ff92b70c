#!/usr/bin/env bash
# Shows the camera processor's preview in a real window under Xvfb, fed by a stand-in camera
# drawing a test card, once plain and once with brightness and contrast, and saves both as PNGs.
# Needs build/bin/lmv_camerashot (cmake --build build --target lmv_camerashot). Not run by CI.
# Usage: scripts/render_camera_preview.sh [<out folder>]   (default build/)
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath -m "${1:-build}")"
for args in "plain:--brightness 0 --contrast 0" "adjusted:--brightness 0.2 --contrast 0.5"; do
  name="${args%%:*}"
  # shellcheck disable=SC2086 # the options are words
  in_xvfb timeout 60 build/bin/lmv_camerashot "$out/camera_preview_$name.png" ${args#*:}
done

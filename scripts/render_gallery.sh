#!/usr/bin/env bash
# Draws the QML library's gallery (tests/ui/gallery/Gallery.qml) in the program's real window
# under Xvfb (Mesa's OpenGL, so the tinted icons show) and saves it as a PNG.
# Needs build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot). Not run by CI.
# Usage: scripts/render_gallery.sh [<out.png>]   (default build/gallery.png)
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath -m "${1:-build/gallery.png}")"
draw_in_window tests/ui/gallery/Gallery.qml "$out" --wait 2000
echo "gallery: $out"

#!/usr/bin/env bash
# Draws the second page of the QML library's gallery, the measurement tools over graphs and images
# (tests/ui/gallery/GalleryTools.qml), in a real window under Xvfb and saves it as a PNG.
# Needs build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot). Not run by CI.
# Usage: scripts/render_gallery_tools.sh [<out.png>]   (default build/gallery_tools.png)
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath -m "${1:-build/gallery_tools.png}")"
draw_in_window tests/ui/gallery/GalleryTools.qml "$out" --wait 2000
echo "gallery tools: $out"

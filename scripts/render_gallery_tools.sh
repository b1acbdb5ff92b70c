#!/usr/bin/env bash
# Draws the second page of the QML library's gallery, the measurement tools over graphs and images
# (tests/ui/gallery/GalleryTools.qml), in a real window under Xvfb and saves it as a PNG.
# Needs build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot). Not run by CI.
# Usage: scripts/render_gallery_tools.sh [<out.png>]   (default build/gallery_tools.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/gallery_tools.png}")"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb timeout 120 \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/lmv_qmlshot tests/ui/gallery/GalleryTools.qml "$out" --wait 2000
echo "gallery tools: $out"

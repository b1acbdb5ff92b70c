#!/usr/bin/env bash
# Draws the QML library's gallery (tests/ui/gallery/Gallery.qml) in the program's real window
# under Xvfb (Mesa's OpenGL, so the tinted icons show) and saves it as a PNG.
# Needs build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot). Not run by CI.
# Usage: scripts/render_gallery.sh [<out.png>]   (default build/gallery.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/gallery.png}")"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb timeout 120 \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/lmv_qmlshot tests/ui/gallery/Gallery.qml "$out" --wait 2000
echo "gallery: $out"

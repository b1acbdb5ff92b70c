#!/usr/bin/env bash
# Draws the form pieces of the QML library (tests/ui/gallery/GalleryForms.qml: date boxes, value
# and search fields, tags over an image) and each of its pop-ups over an analysis screen
# (GalleryPopups.qml: tags, review, notes, presets, info, help, a question and a failure that says
# why) in a real window under Xvfb.
# Needs build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot). Not run by CI.
# Usage: scripts/render_gallery_forms.sh [<output folder>]   (default build/)
# Writes gallery_forms.png and gallery_popup_<name>.png.
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath -m "${1:-build}")"
mkdir -p "$out"
draw_in_window tests/ui/gallery/GalleryForms.qml "$out/gallery_forms.png" --wait 2000
for name in tags review notes presets info help question failure; do
  draw_in_window tests/ui/gallery/GalleryPopups.qml "$out/gallery_popup_$name.png" --wait 1500 --arg "$name"
done
echo "gallery pages in $out"

#!/usr/bin/env bash
# Redraws the study-creation wizard's source pictures (LMV_Common/images/videoFile.png, dicomFile.png,
# image_file.png, avio.png, dvi2usb.png, advc55.png) from scripts/icons/DrawSourceImages.qml with
# build/bin/lmv_qmlshot. Not part of the build: run it after changing a picture and commit the PNGs.
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath "${1:-LMV_Common/images}")"
draw_offscreen scripts/icons/DrawSourceImages.qml --arg "$out"
echo "source pictures written to $out"

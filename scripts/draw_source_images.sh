#!/usr/bin/env bash
# Redraws the study-creation wizard's source pictures (LMV_Common/images/videoFile.png, dicomFile.png,
# image_file.png, avio.png, dvi2usb.png, advc55.png) from scripts/icons/DrawSourceImages.qml with
# build/bin/lmv_qmlshot. Not part of the build: run it after changing a picture and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath "${1:-LMV_Common/images}")"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 60 build/bin/lmv_qmlshot scripts/icons/DrawSourceImages.qml --arg "$out"
echo "source pictures written to $out"

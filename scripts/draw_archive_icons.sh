#!/usr/bin/env bash
# Redraws the archive screens' pictures from scripts/icons/DrawArchiveIcons.qml with
# build/bin/lmv_qmlshot: the icon buttons' masks go to LMV_Common/images (archive_icons.qrc), the two
# media tiles' pictures to LMV_Sandbox/images (archive_images.qrc). Run it after changing a picture
# and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp="$(mktemp -d)"
data="$(mktemp -d)"
trap 'rm -rf "$tmp" "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 60 build/bin/lmv_qmlshot scripts/icons/DrawArchiveIcons.qml --arg "$tmp"
mv "$tmp"/icon_video.png "$tmp"/icon_image.png LMV_Sandbox/images/
mv "$tmp"/*.png LMV_Common/images/
echo "archive pictures written"

#!/usr/bin/env bash
# Redraws the program's own pictures (splash screens, logos, dashboard buttons, product labels) from
# scripts/icons/DrawShellImages.qml with build/bin/lmv_qmlshot (cmake --build build --target
# lmv_qmlshot). Not part of the build: run it after changing a picture and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 60 build/bin/lmv_qmlshot scripts/icons/DrawShellImages.qml --arg "$PWD"
echo "pictures written to LMV_Sandbox/images and LMV_Common/images"

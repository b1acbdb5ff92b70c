#!/usr/bin/env bash
# Redraws the program's own pictures (splash screens, logos, dashboard buttons, product labels) from
# scripts/icons/DrawShellImages.qml with build/bin/lmv_qmlshot (cmake --build build --target
# lmv_qmlshot). Not part of the build: run it after changing a picture and commit the PNGs.
source "$(dirname "$0")/draw_setup.sh"
draw_offscreen scripts/icons/DrawShellImages.qml --arg "$PWD"
echo "pictures written to LMV_Sandbox/images and LMV_Common/images"

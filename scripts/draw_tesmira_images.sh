#!/usr/bin/env bash
# Redraws the FMD module's pictures (dashboard icon, partner report charts and legend images) from
# scripts/tesmira_images/DrawTesmiraImages.cpp. Not part of the build: run it after changing a
# picture and commit the PNGs. Usage: scripts/draw_tesmira_images.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC scripts/tesmira_images/DrawTesmiraImages.cpp -o "$tmp/draw" $(pkg-config --cflags --libs Qt5Gui)
QT_QPA_PLATFORM=offscreen "$tmp/draw" LMV_Tesmira
echo "pictures written under LMV_Tesmira/images and LMV_Tesmira/reports/report_keldor"

#!/usr/bin/env bash
# Redraws the analysis screens' icons (LMV_Common/images, listed in analysis_icons.qrc) from
# scripts/icons/DrawAnalysisIcons.qml with build/bin/lmv_qmlshot. Not part of the build: run it
# after changing an icon and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 60 build/bin/lmv_qmlshot scripts/icons/DrawAnalysisIcons.qml --arg "$(realpath LMV_Common/images)"
echo "analysis icons written"

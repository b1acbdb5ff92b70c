#!/usr/bin/env bash
# Redraws the analysis screens' icons (LMV_Common/images, listed in analysis_icons.qrc) from
# scripts/icons/DrawAnalysisIcons.qml with build/bin/lmv_qmlshot. Not part of the build: run it
# after changing an icon and commit the PNGs.
source "$(dirname "$0")/draw_setup.sh"
draw_offscreen scripts/icons/DrawAnalysisIcons.qml --arg "$(realpath LMV_Common/images)"
echo "analysis icons written"

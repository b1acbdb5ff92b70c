#!/usr/bin/env bash
# Pictures the FMD analysis screen in a real window under Xvfb (1024 x 768): the timeline, B-mode
# and Doppler setup pages, a recording with the three graphs and phase bands, and the saving
# flash. Runs the screen's end-to-end test (FMD examination) with LMV_FMD_SHOT_DIR set.
# Needs build/tests/bin/tst_fmd_analysis_qml. Usage: scripts/show_fmd_analysis.sh [<output folder>]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/shots/fmd_analysis}")"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/tmp"
XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" XDG_CACHE_HOME="$data/cache" TMPDIR="$data/tmp" \
  LMV_FMD_SHOT_DIR="$out" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 TZ=UTC \
  timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" \
  build/tests/bin/tst_fmd_analysis_qml FMDAnalysisEndToEnd::test_1_fmd_examination
ls "$out"/*.png

#!/usr/bin/env bash
# Pictures the carotid single-image screen in a real 1024x768 window under Xvfb, on the reference
# still made into a study (tests/orvella/shots_singleimage): the calibration page, the IMT page with
# the ROI, wall points and results, the unsaved-data question, a border being traced, and the plaque
# page with borders, centre line, three plaques and the results of the selected one. Needs
# build/tests/bin/orvella_singleimage_shots (cmake --build build --target orvella_singleimage_shots).
# Not run by CI.
# Usage: scripts/show_singleimage.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" LMV_SHOT_DIR="$out" QT_QPA_PLATFORM=xcb timeout 180 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/bin/orvella_singleimage_shots"
echo "single-image pictures in $out"

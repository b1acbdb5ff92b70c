#!/usr/bin/env bash
# Pictures the carotid cine-loop screen in a real 1024x768 window under Xvfb, on the synthetic
# carotid clip made into a study (tests/orvella/shots): page 0 with the calibration and the ROI,
# the editors, page 1 with the blood-pressure alert, recording with both graphs, the "SAVED"
# flash and the unsaved-data question. Needs build/tests/bin/orvella_cineloop_shots
# (cmake --build build --target orvella_cineloop_shots). Not run by CI.
# Usage: scripts/show_cineloop.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" LMV_SHOT_DIR="$out" QT_QPA_PLATFORM=xcb timeout 180 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/bin/orvella_cineloop_shots"
echo "cine-loop pictures in $out"

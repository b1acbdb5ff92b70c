#!/usr/bin/env bash
# Pictures the carotid cine-loop screen in a real 1024x768 window under Xvfb, on the synthetic
# carotid clip made into a study (tests/orvella/shots): Start refused before the setup, page 0
# with a refused calibration value and the form it takes,
# with the calibration and the ROI, the editors, page 1 with the blood-pressure alert, recording
# with both graphs, a save the archive refuses (with its reason), the "SAVED" flash, the warning
# about the saved cycles and the unsaved-data question. Needs build/tests/bin/orvella_cineloop_shots
# (cmake --build build --target orvella_cineloop_shots). Not run by CI.
# Usage: scripts/show_cineloop.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
no_login=1
source "$(dirname "$0")/window_setup.sh"
show_test_pictures "$build/tests/bin/orvella_cineloop_shots"
echo "cine-loop pictures in $out"

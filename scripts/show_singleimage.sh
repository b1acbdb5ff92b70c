#!/usr/bin/env bash
# Pictures the carotid single-image screen in a real 1024x768 window under Xvfb, on the reference
# still made into a study (tests/orvella/shots_singleimage): why Next is refused before the calibration
# (singleimage_locked_reasons.png), the calibration page, the ROI being drawn over a picture that
# stays where it was (singleimage_drawing_roi.png), the IMT page with
# the ROI, wall points and results, the ROI moved off the far wall with the notice saying why the
# IMT is missing (singleimage_missing_reason.png) and Save refused with nothing measured
# (singleimage_save_refused.png), the ROI's top edge in the near wall: no diameter, the IMT and the
# notice saying why (singleimage_near_wall_cut.png), the unsaved-data question, a border being traced, and the plaque
# page with borders, centre line, three plaques and the results of the selected one, a plaque
# finish refused with its reason, and the question once the plaques are saved, naming the IMT measured
# and not saved (singleimage_question_after_plaque.png). Needs
# build/tests/bin/orvella_singleimage_shots (cmake --build build --target orvella_singleimage_shots).
# Not run by CI.
# Usage: scripts/show_singleimage.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
no_login=1
source "$(dirname "$0")/window_setup.sh"
show_test_pictures "$build/tests/bin/orvella_singleimage_shots"
echo "single-image pictures in $out"

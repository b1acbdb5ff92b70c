#!/usr/bin/env bash
# Pictures the blood-pressure editors under Xvfb (1024 x 768): the carotid cine-loop setup's editor
# after Return on the systolic value with the diastolic box empty, then with the diastolic typed
# (cineloop_pressure_*.png); and the stiffness review's editor after Return on the systolic value
# with the diastolic value emptied (review_stiffness_pressure_return.png):
#   scripts/show_pressure_editors.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_orvella_components_qml CineloopScreen::test_zz_pressurePictures
test_in_window tst_orvella_review_qml CarotidStiffnessReview::test_zz_pressureKeysPicture
ls "$out"/cineloop_pressure_*.png "$out"/review_stiffness_pressure_return.png

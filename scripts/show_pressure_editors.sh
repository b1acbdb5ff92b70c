#!/usr/bin/env bash
# Pictures the blood-pressure editors under Xvfb (1024 x 768): the carotid cine-loop setup's editor
# after Return on the systolic value with the diastolic box empty, then with the diastolic typed
# (cineloop_pressure_*.png); and the stiffness review's editor after Return on the systolic value
# with the diastolic value emptied (review_stiffness_pressure_return.png), and its editor opened by a
# click on the systolic value, the text selected for the keys, then after Tab, the diastolic text
# selected (review_stiffness_pressure_opened.png, review_stiffness_pressure_tab.png):
#   scripts/show_pressure_editors.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_orvella_components_qml CineloopScreen::test_zz_pressurePictures
test_in_window tst_orvella_review_qml CarotidStiffnessReview::test_zz_pressureKeysPicture
test_in_window tst_orvella_review_qml CarotidStiffnessReview::test_zz_pressureClickPicture
ls "$out"/cineloop_pressure_*.png "$out"/review_stiffness_pressure_{return,opened,tab}.png

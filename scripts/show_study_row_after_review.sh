#!/usr/bin/env bash
# Pictures the study window under Xvfb (1024 x 768) after a document of its selected row was tagged
# and saved in its review and the study was loaded anew: the row keeps its picture, its result
# line and its new tags (study_row_after_review.png):
#   scripts/show_study_row_after_review.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_archive_qml Screens::test_zz_studyRowPictures
ls "$out"/study_row_after_review.png

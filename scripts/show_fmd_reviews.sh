#!/usr/bin/env bash
# Pictures the FMD and GTN review screens in the shell's review window under Xvfb (1024 x 768), on
# documents the review test makes through their classes and the archive: the FMD review at 100 s,
# with a cut through the maximum, with the maximum-time guide held, with the pressure editor
# refusing 120 / 130 mmHg and "Set this image as preview" refused for it, with a phase grip held and lit on the other graph; opened at 0 s, the
# GTN review with its phase grips, an FMD review without Doppler, the review window opening on an
# unread document and once its screen is shown, and the review window of a document whose data
# file is gone (fmd_review*.png, gtn_review.png):
#   scripts/show_fmd_reviews.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder and ffmpeg. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_fmd_review_qml FMDReview::test_zz_pictures
ls "$out"/fmd_review*.png "$out"/gtn_review.png

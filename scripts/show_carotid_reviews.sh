#!/usr/bin/env bash
# Pictures the three carotid review screens in the shell's review window under Xvfb (1024 x 768),
# on documents the review test makes through their classes and the archive: the IMT review, the
# plaque review with a plaque selected, the stiffness review as loaded (at its start, no seek), with a tag over its video, with
# a cycle switched off and an IMT stretch cut, with the pressure editor refusing 250 mmHg, with
# diastolic above systolic (the message of the warning icon hovered), with less than 3 s of IMT left
# after the cuts (the IMT warning with its reason), and a save the archive refuses
# with its reason, tags the archive refuses at Save, a reader going back from a changed review
# (Discard or stay), the study's video gone from its folder, and a document whose stiffness rests on
# one heart cycle (the cycle warning's message, review_stiffness_one_cycle.png); the plaque review's
# export menu, a results file the disk refuses and a written PDF report saying where it went, as the
# build's success dialog (SUCCESSFUL_EXPORT_DIALOG) asks, and, without it, a written report ending
# silently (review_*.png):
#   scripts/show_carotid_reviews.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder and ffmpeg. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_orvella_review_qml CarotidSingleImageReviews::test_zz_pictures CarotidStiffnessReview::test_zz_pictures
ls "$out"/review_*.png

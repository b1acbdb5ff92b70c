#!/usr/bin/env bash
# Pictures the FMD analysis screen in a real 1024x768 window under Xvfb: the timeline (and Start
# refused before the setup), B-mode and Doppler setup pages, the notice saying why the diameter is
# missing (fmd_analysis_roi_cuts_wall.png), a recording with the three graphs,
# phase bands and the Doppler overlay, the saving state ("Saving…" with its progress over the picture,
# fmd_analysis_5_saving.png, and a click on Home refused with why, fmd_analysis_5_saving_refused.png),
# the screen once a review opened from its list is closed (the list closed with it,
# fmd_analysis_review_closed.png);
# the B-mode ROI drawn again over a
# Doppler ROI (Escape keeping the one before, the new one moved), one click on Next (no refusal, then
# the refused second click) and a calibration typed into its editor, first refused with the editor
# saying what it takes (fmd_analysis_calibration_hint.png, and a phase in fmd_analysis_timeline_hint.png);
# a new FMD and Vasodilation document opened after a measured examination of the same study, before
# its set-up (no figure, no dot), measured, and with Doppler switched off (fmd_analysis_new_*.png);
# a Vasodilation examination on a clip longer than its timeline, stopped where the timeline ends
# (fmd_analysis_gtn_timeline_end.png) and Start refused there with why (fmd_analysis_gtn_start_at_end.png).
# The clip's Doppler strip carries a scanner's yellow "+", which the envelope dots leave out. Runs the screen's end-to-end
# tests with LMV_SHOT_DIR set.
# Needs build/tests/bin/tst_fmd_analysis_qml. Not run by CI.
# Usage: scripts/show_fmd_analysis.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
no_login=1
source "$(dirname "$0")/window_setup.sh"
show_test_pictures "$build/tests/bin/tst_fmd_analysis_qml" FMDAnalysisEndToEnd::test_1_fmd_examination \
  FMDAnalysisEndToEnd::test_2_gtn_examination \
  FMDAnalysisEndToEnd::test_7_bmode_roi_redrawn_over_the_doppler_roi FMDAnalysisEndToEnd::test_8_next_takes_one_step \
  FMDAnalysisEndToEnd::test_10_newDocumentStartsWithoutFigures
echo "FMD analysis pictures in $out"

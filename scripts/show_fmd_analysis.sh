#!/usr/bin/env bash
# Pictures the FMD analysis screen in a real 1024x768 window under Xvfb: the timeline (and Start
# refused before the setup), B-mode and Doppler setup pages, a recording with the three graphs,
# phase bands and the Doppler overlay, and the saving flash. Runs the screen's end-to-end test
# (FMD examination) with LMV_SHOT_DIR set.
# Needs build/tests/bin/tst_fmd_analysis_qml. Not run by CI.
# Usage: scripts/show_fmd_analysis.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
no_login=1
source "$(dirname "$0")/window_setup.sh"
show_test_pictures "$build/tests/bin/tst_fmd_analysis_qml" FMDAnalysisEndToEnd::test_1_fmd_examination
echo "FMD analysis pictures in $out"

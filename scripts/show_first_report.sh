#!/usr/bin/env bash
# Pictures the documents table's first PDF report of a session under Xvfb (1024 x 768), on an FMD
# document the review test makes through its classes and the archive, written by the report writer
# as in the program: the report being written while the report writer starts
# (first_report_writing.png), and the review screen's first report (review_report_writing.png):
#   scripts/show_first_report.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder and ffmpeg. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
export LMV_REVIEW_REPORT_WRITER=1 QTWEBENGINE_DISABLE_SANDBOX=1
test_in_window tst_fmd_review_qml FMDTableExport::test_zz_firstReportPicture
test_in_window tst_fmd_review_qml FMDReview::test_zz_reportWritingPicture
ls "$out"/first_report_writing.png "$out"/review_report_writing.png

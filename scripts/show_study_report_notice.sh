#!/usr/bin/env bash
# Pictures the study window under Xvfb (1024 x 768) while its study report is being written
# (study_report_writing.png), and when it was written while one of the study's documents could not
# be read: the outcome names the document and why (study_report_notice.png):
#   scripts/show_study_report_notice.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_archive_qml Screens::test_zz_studyReportNoticePicture
ls "$out"/study_report_writing.png "$out"/study_report_notice.png

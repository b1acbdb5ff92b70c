#!/usr/bin/env bash
# Pictures the documents table's export of several documents under Xvfb (1024 x 768), on FMD
# documents the review test makes through their classes and the archive: the progress while a
# document is read (documents_export_reading.png) and the outcome of a CSV export of four
# documents, one whose data file is gone and one cut in half (documents_export_failures.png), and
# the progress while one document's file is written (documents_export_single_writing.png):
#   scripts/show_documents_export.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder and ffmpeg. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_fmd_review_qml FMDTableExport::test_zz_pictures
ls "$out"/documents_export_*.png

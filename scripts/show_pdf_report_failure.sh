#!/usr/bin/env bash
# Pictures the documents table's PDF reports whose files cannot be written under Xvfb (1024 x 768),
# on FMD documents the review test makes through their classes and the archive: the outcome of the
# reports of three documents, one whose file name is taken by a folder and one whose data file is
# gone (documents_pdf_failures.png), and of one document's report into a folder that is gone
# (document_pdf_failure.png):
#   scripts/show_pdf_report_failure.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder and ffmpeg. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_fmd_review_qml FMDTableExport::test_zz_pdf_pictures
ls "$out"/document*_pdf_failure*.png

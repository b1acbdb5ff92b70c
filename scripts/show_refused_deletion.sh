#!/usr/bin/env bash
# Pictures under Xvfb (1024 x 768) a study deletion the archive refuses: in the study window while
# another program holds the archive's write lock (study_deletion_refused.png), and in the archive's
# studies table for three studies of which one is refused (archive_deletion_refused.png):
#   scripts/show_refused_deletion.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_archive_qml Screens::test_zz_refusedDeletionPicture Archive::test_zz_refusedDeletionPicture
ls "$out"/study_deletion_refused.png "$out"/archive_deletion_refused.png

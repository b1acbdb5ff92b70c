#!/usr/bin/env bash
# Pictures the archive under Xvfb (1024 x 768) asking about a study folder whose study is already
# archived, when the archived study holds documents the folder does not and documents changed since
# the folder was exported: the question names them and Add new is the default answer
# (import_question_losses.png); and when nothing would be lost, where Add new is the default answer
# too (import_question.png):
#   scripts/show_import_question.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_archive_qml Archive::test_zz_importQuestionPicture
ls "$out"/import_question_losses.png "$out"/import_question.png

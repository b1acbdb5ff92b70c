#!/usr/bin/env bash
# Pictures under Xvfb (1024 x 768) the study window asking before its close button, or its "+"
# (a new document), drops a note typed and not saved (study_note_question.png,
# study_note_question_new_document.png):
#   scripts/show_note_question.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_archive_qml Screens::test_zz_noteQuestionPicture Screens::test_newDocumentAsksForATypedNote
ls "$out"/study_note_question.png "$out"/study_note_question_new_document.png

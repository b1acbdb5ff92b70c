#!/usr/bin/env bash
# Opens the save-file and folder dialogs over a 1024x768 window on a virtual X display and saves
# screen pictures: scripts/show_file_dialogs.sh [<build dir>] [<output dir>]
# (default build/ and build/screens/). Needs the test tst_items_dialogs built; not run by CI.
no_login=1
source "$(dirname "$0")/window_setup.sh"
# The dialogs open in the throw-away temporary folder, not the machine's.
mkdir -p "$data/tmp"
in_xvfb TMPDIR="$data/tmp" LMV_DIALOG_SHOT_DIR="$out" "$build/tests/bin/tst_items_dialogs" screenshotUnderX
ls -l "$out"/file_save_dialog.png "$out"/folder_select_dialog.png

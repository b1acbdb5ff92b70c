#!/usr/bin/env bash
# Opens the save-file and folder dialogs over a 1024x768 window on a virtual X display and saves
# screen pictures: scripts/show_file_dialogs.sh [<build dir>] [<output dir>]
# (default build/ and build/screens/). Needs the test tst_items_dialogs built; not run by CI.
set -euo pipefail
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" QT_QPA_PLATFORM=xcb LMV_DIALOG_SHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/bin/tst_items_dialogs" screenshotUnderX
ls -l "$out"/file_save_dialog.png "$out"/folder_select_dialog.png

#!/usr/bin/env bash
# Runs the Logout and Quit test (tst_leave_qml) in a real 1024x768 window with a fresh data folder
# and saves the pictures of Logout waiting for an FMD document's save, the failure of that save
# said by the screen and the window, and the window's notice alone; then of Logout and Quit asked
# during a save that fails before they are answered: the question still open, and the window's
# notice after Yes; then of Logout and Quit asked while a document is being duplicated in the
# archive: the question, and the window waiting for the copy: build/screens/leave_*.png.
# Needs build/tests/bin/tst_leave_qml (and the plug-ins it loads from build/bin).
# Usage: scripts/show_leave.sh [<output folder>]   (default build/screens)
no_login=1
source "$(dirname "$0")/window_setup.sh" build "${1:-build/screens}"
mkdir -p "$data/tmp"
in_xvfb XDG_CACHE_HOME="$data/cache" TMPDIR="$data/tmp" LMV_JOURNEY_SHOT_DIR="$out" LC_ALL=C.UTF-8 TZ=UTC \
  QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
  timeout 400 "$build/tests/bin/tst_leave_qml" Leave::test_3_logoutDuringAFailingSave \
  Leave::test_6_answeredAfterTheSaveEnded Leave::test_7_duplicateUnderWay
ls "$out"/leave_*.png

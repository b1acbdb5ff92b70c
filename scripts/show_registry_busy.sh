#!/usr/bin/env bash
# Pictures under Xvfb (1024 x 768) a patient's edit saved while another program holds the archive's
# write lock: the registry form's dialog names that program and the typed city stays in the form
# (registry_save_busy.png):
#   scripts/show_registry_busy.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
test_in_window tst_registry_qml Registry::test_zz_busySavePicture
ls "$out"/registry_save_busy.png

#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1280x1024 X display with a fresh data folder, logs in as the default
# administrator by simulated keys, opens the study-creation wizard of the carotid module for a
# Single Image study and pictures its input file dialog (the longest list of name filters) with
# the file-name list open (wizard_file_dialog_single_image.png), then the page after the still was
# taken from that list and opened (wizard_file_chosen.png: no list left over the windows); the
# dialog's size is printed beside the screen's:
#   scripts/show_wizard_file_dialog.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool, ffmpeg (x11grab) and LMV_Orvella.so built beside the program. The administrator's
# password is asked in the environment (LMV_ADMIN_PASSWORD). Not run by CI.
screen_size=1280x1024
source "$(dirname "$0")/window_setup.sh"
# The dashboard centres its module buttons: the carotid module is the first of one or two.
carotid_x=512
if [ -f "$build/bin/LMV_Tesmira.so" ]; then carotid_x=430; fi
mkdir -p "$data/stills"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=480x360:rate=1 -frames:v 1 "$data/stills/still_carotid.png"

in_window CAROTID_X="$carotid_x" STILLS="$data/stills" '
    set -euo pipefail
    start_program lumevia4_wizard_file_dialog.log
    close_notice
    log_in
    click "$CAROTID_X" 372 2
    wizard=$(xdotool search --sync --name "^New study$" | head -1)
    xdotool windowmove "$wizard" 0 0
    sleep 1
    # The second modality, Single Image; then File.
    click 470 375 1
    click 230 375 2
    dialog=$(xdotool search --sync --name "^Please choose an input file$" | head -1)
    echo "file dialog: $(xdotool getwindowgeometry "$dialog" | sed -n "s/.*Geometry: //p") on a 1280x1024 screen"
    xdotool type --delay 80 "$STILLS/sti"
    sleep 1.5
    shot wizard_file_dialog_single_image.png
    # The still taken from the list, then opened.
    xdotool key Down Return
    sleep 0.5
    xdotool key Return
    sleep 2
    shot wizard_file_chosen.png
    stop_program
'
ls -l "$out"/wizard_file_dialog_single_image.png "$out"/wizard_file_chosen.png

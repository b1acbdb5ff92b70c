#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder, logs in as the default
# administrator by simulated keys, creates a patient in the archive's patients tab, then a carotid
# study from a generated MP4 clip through the study-creation wizard (modality, file dialog, patient,
# a new institute, review, crop page with a drawn crop, start) and pictures each page:
#   scripts/show_registry_wizard.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Pictures: registry_patients.png, registry_patient_new.png, registry_patient_saved.png,
# registry_operators.png, registry_operator_new.png, registry_protocols.png,
# wizard_type.png, wizard_source.png, wizard_file_dialog.png, wizard_patient.png,
# wizard_institute.png, wizard_institute_new.png, wizard_institute_created.png, wizard_review.png,
# wizard_review_info.png,
# wizard_protocols.png, wizard_crop.png, wizard_crop_drawn.png, wizard_review_cropped.png,
# wizard_started.png; the study's converted file is checked for the crop's size.
# Needs xdotool, sqlite3 and ffmpeg (clip and x11grab), and LMV_Orvella.so built beside the program.
# The administrator's password is asked in the environment (LMV_ADMIN_PASSWORD). Not run by CI.
source "$(dirname "$0")/window_setup.sh"
# The dashboard centres its module buttons: the carotid module is the first of one or two.
carotid_x=512
if [ -f "$build/bin/LMV_Tesmira.so" ]; then carotid_x=430; fi
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=480x360:rate=25 -t 3 -c:v mpeg4 -q:v 3 "$data/clip.mp4"

in_window CAROTID_X="$carotid_x" CLIP="$data/clip.mp4" DB="$data/lumevia4/lmv4.db" STORAGE="$data/lumevia4/storage" '
    set -euo pipefail
    start_program lumevia4_wizard.log
    close_notice
    log_in
    # Archive, patients tab, a new patient (first and last name, sex F), saved and selected.
    click 339 552 2
    click 263 60 2
    shot registry_patients.png
    click 33 222 1.5
    click 889 248 0.3; xdotool type --delay 30 "Anna"
    click 889 306 0.3; xdotool type --delay 30 "Rossi"
    click 889 338 0.5; click 800 454 0.5
    shot registry_patient_new.png
    click 960 543 1.5
    click 140 242 1
    shot registry_patient_saved.png
    # Operators: the administrator sheet, then the creation form; the protocols tab.
    click 359 60 2
    click 140 236 1
    shot registry_operators.png
    click 33 216 1.5
    shot registry_operator_new.png
    click 555 60 2
    shot registry_protocols.png
    click 263 60 1
    # Home, the carotid module: the wizard in its own window, moved to the top left.
    click 20 60 2
    click "$CAROTID_X" 372 2
    wizard=$(xdotool search --sync --name "^New study$" | head -1)
    xdotool windowmove "$wizard" 0 0
    sleep 1
    shot wizard_type.png
    click 240 375 1
    shot wizard_source.png
    click 230 375 2
    shot wizard_file_dialog.png
    xdotool type --delay 20 "$CLIP"
    xdotool key Return
    sleep 2
    shot wizard_patient.png
    click 200 151 0.5
    click 640 620 1.5
    shot wizard_institute.png
    click 517 620 1.5
    click 409 208 0.3; xdotool type --delay 30 "North Clinic"
    shot wizard_institute_new.png
    click 644 625 1.5
    shot wizard_institute_created.png
    click 640 620 1.5
    shot wizard_review.png
    # The information button: its box shows while the pointer stays on the button.
    click 58 19 1
    shot wizard_review_info.png
    xdotool mousemove 400 600
    sleep 0.5
    # The protocols page (empty archive of protocols) and back.
    click 50 266 1.5
    shot wizard_protocols.png
    click 30 68 1.5
    # Crop page: a rectangle dragged over the clip, confirmed.
    click 292 487 3
    shot wizard_crop.png
    xdotool mousemove 150 150 mousedown 1
    for p in "200 200" "300 300" "400 380" "500 420"; do xdotool mousemove $p; sleep 0.1; done
    xdotool mouseup 1
    sleep 1
    shot wizard_crop_drawn.png
    click 669 620 1.5
    shot wizard_review_cropped.png
    click 600 543 5
    shot wizard_started.png
    file=$(find "$STORAGE" -name "*.mp4" | head -1)
    echo "study file: $file $(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "$file")"
    sqlite3 "$DB" "SELECT id, id_lmv, study_type, patient_id, institute_id FROM studies"
    stop_program
  '
ls -l "$out"/registry_*.png "$out"/wizard_*.png

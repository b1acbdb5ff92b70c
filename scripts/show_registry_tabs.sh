#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder, logs in as the default
# administrator, and pictures the archive's registry tabs: a patient created, edited with the middle
# name emptied and saved; the operators' sheet, edit form (scrolled to class and password) and
# password window, the creation form of an operator; the institutes, protocols and tags tabs.
#   scripts/show_registry_tabs.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Pictures: registry_patients.png, registry_patient_edit.png, registry_patient_saved.png,
# registry_operators.png, registry_operator_edit.png, registry_password.png,
# registry_operator_new.png, registry_institutes.png, registry_protocols.png, registry_tags.png.
# The manual's registry page (manual/en/registry.html) shows some of them. Needs xdotool and
# ffmpeg (x11grab); the administrator's password in LMV_ADMIN_PASSWORD. Not run by CI.
source "$(dirname "$0")/window_setup.sh"
in_window '
start_program lumevia4_registry.log
close_notice
log_in
# Archive, patients tab: a new patient Anna Maria Rossi (sex F), saved and selected.
click 339 552 2
click 263 60 2
click 33 222 1.5
click 889 248 0.3; xdotool type --delay 30 "Anna"
click 889 277 0.3; xdotool type --delay 30 "Maria"
click 889 306 0.3; xdotool type --delay 30 "Rossi"
click 889 338 0.5; click 800 454 0.5
click 960 543 1.5
click 140 242 1
shot registry_patients.png
# Edit: the middle name emptied (Enter), saved, the row selected again.
click 945 653 1.5
click 889 277 0.3; xdotool key ctrl+a BackSpace Return; sleep 0.5
shot registry_patient_edit.png
click 852 543 1.5
click 140 242 1
shot registry_patient_saved.png
# Operators: the administrator sheet, its edit form scrolled down, the password window.
click 359 60 2
click 140 236 1
shot registry_operators.png
click 945 653 1.5
xdotool mousemove 830 400; for i in 1 2 3 4 5; do xdotool click 5; sleep 0.1; done; sleep 0.5
shot registry_operator_edit.png
click 852 488 2
shot registry_password.png
# (No window manager: the password window opens at the top left.) Cancel, Back, a new operator.
click 459 287 1
click 745 543 1.5
click 33 216 1.5
click 889 300 0.3; xdotool type --delay 30 "rbianchi"
shot registry_operator_new.png
click 745 543 1
click 679 127 1.5
click 458 60 2
shot registry_institutes.png
click 555 60 2
shot registry_protocols.png
click 639 60 2
click 140 240 1
shot registry_tags.png
stop_program
'
ls -l "$out"/registry_*.png

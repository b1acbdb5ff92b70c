#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder, adds an operator who may
# only read the archive ("reader" / "readerpass") and a patient, logs in as that operator and
# pictures the patients tab: the sheet with Edit and Delete disarmed (registry_reader_patients.png),
# the tool tip of Edit (registry_reader_edit_tip.png) and what a click on Delete says
# (registry_reader_delete.png):
#   scripts/show_registry_reader.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool, sqlite3 and ffmpeg's x11grab; the administrator's password in LMV_ADMIN_PASSWORD
# (the first start logs in as the administrator to make the archive). Not run by CI.
source "$(dirname "$0")/window_setup.sh"
in_window DB="$data/lumevia4/lmv4.db" '
set -euo pipefail
start_program lumevia4_reader.log
# The first-login notice, closed by its check mark.
click 679 302
log_in
stamp=2024-05-02T09:00:00.000Z
sqlite3 -cmd ".timeout 5000" "$DB" "INSERT INTO operators (id_lmv, username, password, first_name, last_name, permissions, active, creation_date, modification_date) VALUES (\"O20240502090000\", \"reader\", \"$(printf %s readerpass | md5sum | cut -c1-32)\", \"Rita\", \"Reader\", 4, 1, \"$stamp\", \"$stamp\"); INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, modification_date) VALUES (\"P20240502090000\", \"Anna\", \"Rossi\", \"F\", \"1961-04-12\", \"$stamp\", \"$stamp\");"
stop_program
start_program lumevia4_reader2.log
# The user name field shows the last login: replaced.
click 480 370 0.5
xdotool key ctrl+a
xdotool type --delay 40 "reader"
xdotool key Tab
xdotool type --delay 40 "readerpass"
xdotool key Return
sleep 2
# Archive, patients tab, the patient selected.
click 339 552 2
click 263 60 2
click 140 242 1.5
shot registry_reader_patients.png
# The pointer on Edit: its tool tip.
xdotool mousemove 945 653; sleep 0.3; xdotool mousemove 946 654; sleep 1.5
shot registry_reader_edit_tip.png
# A click on Delete.
click 990 653 1.5
shot registry_reader_delete.png
stop_program
'
ls -l "$out"/registry_reader_*.png

#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder, logs in as the default
# administrator by simulated keys and pictures the archive's registry forms refusing a Save, each
# with its reason on screen: an institute without a name, then with an e-mail without "@", an operator whose passwords differ, then
# are too short, a patient born in the future (Save disabled, the message above the buttons), and
# the discard question of Back; then the studies table with 50 sample studies:
#   scripts/show_registry_refusals.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Pictures: refusal_institute_name.png, refusal_institute_email.png (an e-mail without "@"), refusal_passwords_differ.png, refusal_password_short.png,
# refusal_birthdate_future.png, refusal_discard.png, refusal_archive_studies.png.
# Needs xdotool, sqlite3 and ffmpeg's x11grab, and LMV_Orvella.so built beside the program. The
# administrator's password is asked in the environment (LMV_ADMIN_PASSWORD). Not run by CI.
source "$(dirname "$0")/window_setup.sh"

in_window FIXTURE="$PWD/scripts/archive_fixture_sql.sh" DB="$data/lumevia4/lmv4.db" '
    set -euo pipefail
    field() { xdotool mousemove "$1" "$2" click 1 key ctrl+a; xdotool type --delay 30 "$3"; }
    start_program lumevia4_refusals.log
    close_notice
    log_in
    uuid=$(sqlite3 "$DB" "SELECT uuid FROM plugins WHERE name LIKE '\''Orvella%'\'' LIMIT 1")
    "$FIXTURE" 50 "$uuid" Orvella | sqlite3 -cmd ".timeout 5000" "$DB"
    # Archive, institutes tab: a new institute saved without a name.
    click 339 552 2
    click 457 60 2
    click 33 222 1.5
    click 960 543 1
    shot refusal_institute_name.png
    # The same institute named, with an e-mail without "@": the Save says what it expects.
    field 887 307 "Vascular Lab South"
    xdotool mousemove 720 450
    for i in 1 2 3 4 5; do xdotool click 5; sleep 0.1; done
    sleep 0.5
    field 887 496 "nomail"
    click 960 543 1
    shot refusal_institute_email.png
    # Back, and the discard question answered Yes.
    click 744 543 1
    click 679 127 1
    # Operators tab: a new operator, passwords that differ, then too short ones.
    click 359 60 2
    click 33 216 1.5
    field 900 301 "mrossi"
    field 900 330 "Mario"
    field 900 388 "Rossi"
    # The passwords lie below the visible part of the form.
    xdotool mousemove 720 450
    for i in 1 2 3 4 5; do xdotool click 5; sleep 0.1; done
    sleep 0.5
    field 900 438 "secret12"
    field 900 467 "secret13"
    click 960 543 1
    shot refusal_passwords_differ.png
    field 900 438 "abc"
    field 900 467 "abc"
    click 960 543 1
    shot refusal_password_short.png
    click 744 543 1
    shot refusal_discard.png
    click 679 127 1
    # Patients tab: a new patient born in the future.
    click 263 60 2
    click 33 222 1.5
    field 889 248 "Anna"
    field 889 306 "Rossi"
    click 797 374 1
    field 935 379 "2030"
    xdotool key Tab
    sleep 1
    shot refusal_birthdate_future.png
    click 744 543 1
    click 679 127 1
    # The studies table at the window'"'"'s width.
    click 174 60 2
    shot refusal_archive_studies.png
    stop_program
  '
ls -l "$out"/refusal_*.png

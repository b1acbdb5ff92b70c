#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder, logs in as the default
# administrator by simulated keys, pictures the settings screen (general panel and the carotid
# module's tab), fills the archive with 50 sample studies of the carotid module
# (scripts/archive_fixture_sql.sh), opens the archive and pictures it: the studies table, the
# column filters with a chip, a search, the documents view, then one study opened in its window with its
# documents table:
#   scripts/show_archive.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool, sqlite3 and ffmpeg's x11grab, and LMV_Orvella.so built beside the program. The
# administrator's password is asked in the environment (LMV_ADMIN_PASSWORD). Not run by CI.
source "$(dirname "$0")/window_setup.sh"

in_window FIXTURE="$PWD/scripts/archive_fixture_sql.sh" DB="$data/lumevia4/lmv4.db" '
    set -euo pipefail
    start_program lumevia4_archive.log
    close_notice
    log_in
    # The carotid module is recorded at start-up; its studies go in while the program runs.
    uuid=$(sqlite3 "$DB" "SELECT uuid FROM plugins WHERE name LIKE '\''Orvella%'\'' LIMIT 1")
    "$FIXTURE" 50 "$uuid" Orvella | sqlite3 -cmd ".timeout 5000" "$DB"
    # The settings screen: general panel, the carotid module'"'"'s tab, and home again.
    xdotool mousemove 454 552 click 1
    sleep 2
    shot settings.png
    xdotool mousemove 42 196 click 1
    sleep 2
    shot settings_plugin.png
    xdotool mousemove 20 60 click 1
    sleep 2
    # Archive button of the dashboard.
    xdotool mousemove 339 552 click 1
    sleep 2
    shot archive.png
    # The registry panels sit in their tabs: patients, and back to the studies.
    xdotool mousemove 263 60 click 1
    sleep 2
    shot archive_patients.png
    xdotool mousemove 174 60 click 1
    sleep 1
    # Column filters shown, then hidden again.
    xdotool mousemove 25 150 click 1
    sleep 1
    # A chip: "F" of the "Sex:" box (third item of its list).
    xdotool mousemove 880 197 click 1
    sleep 1
    xdotool mousemove 880 284 click 1
    sleep 1
    shot archive_filters.png
    xdotool mousemove 25 150 click 1
    sleep 1
    # A search: the table follows a second after the last key.
    xdotool mousemove 150 105 click 1
    xdotool type --delay 60 "Bianchi"
    sleep 2
    shot archive_search.png
    # The documents view and back.
    xdotool mousemove 250 195 click 1
    sleep 1
    # A document selected alone: its row grows to show its picture and preview.
    xdotool mousemove 300 286 click 1
    sleep 1
    shot archive_documents.png
    xdotool mousemove 150 195 click 1
    sleep 1
    # One study in its window.
    xdotool mousemove 300 262 click 1
    sleep 0.3
    xdotool mousemove 300 262 click --repeat 2 --delay 80 1
    sleep 2
    shot study.png
    stop_program
  '
ls -l "$out"/settings*.png "$out"/archive*.png "$out"/study.png

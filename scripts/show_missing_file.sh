#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder holding 50 sample studies
# of the carotid module (scripts/archive_fixture_sql.sh), each with a media file in its folder and
# one whose file is gone; the start reports the lost files in the log. Opens a study and pictures
# its window (the lost file's tile says it is missing, an unfinished recording's says incomplete),
# then the message of a click on the incomplete one, and the add-document window of the study's
# "Create new document for current study" with the study's files, before and after one is chosen:
#   scripts/show_missing_file.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool, sqlite3 and ffmpeg's x11grab, and LMV_Orvella.so built beside the program. The
# administrator's password is asked in the environment (LMV_ADMIN_PASSWORD). Not run by CI.
source "$(dirname "$0")/window_setup.sh"

in_window FIXTURE="$PWD/scripts/archive_fixture_sql.sh" DATA="$data/lumevia4" '
    set -euo pipefail
    start() {
      start_program "$1"
      close_notice
      # The second start remembers the operator and waits in the password field.
      if [ "${2:-}" = again ]; then
        xdotool mousemove 511 424 click 1
        enter_password
      else
        log_in
      fi
    }
    # A first run records the carotid module; the studies and their files go in after it.
    start lumevia4_missing_setup.log
    stop_program
    uuid=$(sqlite3 "$DATA/lmv4.db" "SELECT uuid FROM plugins WHERE name LIKE '\''Orvella%'\'' LIMIT 1")
    "$FIXTURE" 50 "$uuid" Orvella | sqlite3 "$DATA/lmv4.db"
    sqlite3 "$DATA/lmv4.db" "INSERT INTO files (id_lmv, name_prefix, ext, study_id, creation_date, modification_date)
      SELECT '\''211105140709123'\'', '\''clip'\'', '\''mp4'\'', id, creation_date, creation_date FROM studies;
      INSERT INTO files (id_lmv, name_prefix, ext, study_id, creation_date, modification_date)
      SELECT '\''211105140709124'\'', '\''lost'\'', '\''mp4'\'', id, creation_date, creation_date FROM studies;
      INSERT INTO files (id_lmv, name_prefix, ext, study_id, creation_date, modification_date)
      SELECT '\''211105140709125'\'', '\''rec'\'', '\''mp4'\'', id, creation_date, creation_date FROM studies;"
    ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 1 "$DATA/clip.mp4"
    for id in $(sqlite3 "$DATA/lmv4.db" "SELECT id FROM studies"); do
      mkdir -p "$DATA/storage/$id"
      cp "$DATA/clip.mp4" "$DATA/storage/$id/clip211105140709123.mp4"
      head -c 20000 "$DATA/clip.mp4" > "$DATA/storage/$id/rec211105140709125.incomplete.mp4"
    done
    start lumevia4_missing.log again
    xdotool mousemove 339 552 click 1
    sleep 2
    xdotool mousemove 300 262 click 1
    sleep 0.3
    xdotool mousemove 300 262 click --repeat 2 --delay 80 1
    sleep 2
    shot study_missing_file.png
    xdotool mousemove 586 430 click 1
    sleep 1
    shot study_missing_file_message.png
    # The message answered, "Create new document for current study": the study window gives way
    # to the add-document window with the study'"'"'s files; the first one chosen.
    xdotool mousemove 679 147 click 1
    sleep 1
    xdotool mousemove 947 501 click 1
    wizard=$(xdotool search --sync --name "^New study$" | head -1)
    xdotool windowmove "$wizard" 0 0
    sleep 1.5
    shot study_new_document.png
    xdotool mousemove 200 140 click 1
    sleep 1
    shot study_new_document_chosen.png
    stop_program
  '
grep -c "Study file missing" "$out/lumevia4_missing.log" || true
ls -l "$out"/study_missing_file*.png "$out"/study_new_document*.png

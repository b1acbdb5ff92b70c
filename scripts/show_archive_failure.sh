#!/usr/bin/env bash
# Starts the program on an archive it cannot upgrade (labelled version 1, holding a table the
# upgrade would create) on a virtual 1024x768 display and saves a picture of the message it shows:
#   scripts/show_archive_failure.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs python3 (to make the archive) and ffmpeg (to grab the screen); not run by CI.
no_login=1
source "$(dirname "$0")/window_setup.sh"
mkdir -p "$data/lumevia4"
python3 - "$data/lumevia4/lmv4.db" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
for t in ["documents", "files", "institutes", "operators", "patients", "plugins", "protocols", "studies", "tags",
          "documents_previews"]:
    c.execute("CREATE TABLE %s (id INTEGER PRIMARY KEY)" % t)
c.execute("PRAGMA user_version = 1")
c.commit()
PY
in_window '
    "$LMV_PROGRAM" > "$OUT/lumevia4_archive_failure.log" 2>&1 & pid=$!
    wait_window "^Archive error"
    shot archive_failure.png
    xdotool key Return || true
    wait $pid; echo "exit status $?"'
ls -l "$out/archive_failure.png"

#!/usr/bin/env bash
# Starts the program on an archive it cannot upgrade (labelled version 1, holding a table the
# upgrade would create) on a virtual 1024x768 display and saves a picture of the message it shows:
#   scripts/show_archive_failure.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs python3 (to make the archive) and ffmpeg (to grab the screen); not run by CI.
set -euo pipefail
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
program="$(cd "$build/bin" && pwd)/lumevia4"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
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
XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" QT_QPA_PLATFORM=xcb OUT="$out" PROGRAM="$program" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$PROGRAM" & pid=$!
    sleep 4
    ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$OUT/archive_failure.png"
    xdotool key Return || true
    wait $pid; echo "exit status $?"'
ls -l "$out/archive_failure.png"

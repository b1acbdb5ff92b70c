#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder, screenshots the login
# screen (with the first-login notice), closes the notice, logs in as the default administrator by
# simulated keys, screenshots the dashboard, and quits through the exit button and the quit dialog:
#   scripts/show_login_dashboard.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool (scripts/packages.sh) and ffmpeg's x11grab. The administrator's password is asked
# in the environment (LMV_ADMIN_PASSWORD), as the program shows it nowhere. Not run by CI.
set -euo pipefail
build="${1:-build}"
out="${2:-$build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
program="$(cd "$build/bin" && pwd)/lumevia4"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
password="${LMV_ADMIN_PASSWORD:?set LMV_ADMIN_PASSWORD to the default administrator password (README: First login)}"

XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" QT_QPA_PLATFORM=xcb LMV_PROGRAM="$program" OUT="$out" \
  PASSWORD="$password" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$OUT/$1"; }
    "$LMV_PROGRAM" > "$OUT/lumevia4.log" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --name "^Lumevia$" | head -1)
    xdotool windowmove "$window" 0 0
    sleep 3
    shot login.png
    # The first-login notice, then the two fields, at their places in a 1024 x 686 window at the
    # top left of the screen (a 768-pixel screen gets the compact window).
    xdotool mousemove 679 272 click 1
    sleep 1
    shot login_after_notice.png
    # The user-name field has the keys once the notice is closed.
    xdotool type --delay 40 "doziv"
    xdotool key Tab
    xdotool type --delay 40 "$PASSWORD"
    xdotool key Return
    sleep 2
    shot dashboard.png
    # Out through the exit button and the quit dialog; the program must end by itself.
    xdotool mousemove 684 552 click 1
    sleep 1
    shot quit.png
    xdotool mousemove 679 127 click 1
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then echo "lumevia4 did not quit" >&2; kill -TERM "$pid"; fi
    wait "$pid"
  '
ls -l "$out"/login.png "$out"/dashboard.png

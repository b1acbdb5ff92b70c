#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder, screenshots the login
# screen (with the first-login notice), closes the notice, logs in as the default administrator by
# simulated keys, screenshots the dashboard, and quits through the exit button and the quit dialog;
# then takes the settings right from the administrator, logs in again and pictures the pointer on
# the disabled settings button (dashboard_settings_refused.png); manual_no_program.png shows the
# manual's button where no program for web pages is set up (as on a bare X server):
#   scripts/show_login_dashboard.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool (scripts/packages.sh), sqlite3 and ffmpeg's x11grab. The administrator's password is asked
# in the environment (LMV_ADMIN_PASSWORD), as the program shows it nowhere. Not run by CI.
source "$(dirname "$0")/window_setup.sh"

in_window DB="$data/lumevia4/lmv4.db" '
    set -euo pipefail
    start_program lumevia4.log
    shot login.png
    close_notice
    shot login_after_notice.png
    # The user-name field has the keys once the notice is closed.
    log_in
    shot dashboard.png
    # The manual where the system has no program for web pages: the message gives its path.
    xdotool mousemove 569 552 click 1
    sleep 1
    shot manual_no_program.png
    xdotool mousemove 679 137 click 1
    sleep 0.5
    # Out through the exit button and the quit dialog; the program must end by itself.
    xdotool mousemove 684 552 click 1
    sleep 1
    shot quit.png
    xdotool mousemove 679 127 click 1
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then echo "lumevia4 did not quit" >&2; kill -TERM "$pid"; fi
    wait "$pid"
    # Reading and writing the archive only (no settings right).
    sqlite3 "$DB" "UPDATE operators SET permissions = 12 WHERE username = '\''doziv'\''"
    start_program lumevia4_refused.log
    # The last user name is remembered: the password field has the keys.
    enter_password
    xdotool mousemove 454 552
    sleep 1
    shot dashboard_settings_refused.png
    stop_program
  '
ls -l "$out"/login.png "$out"/dashboard.png "$out"/dashboard_settings_refused.png

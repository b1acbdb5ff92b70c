#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder whose general settings
# file cannot be written (a folder stands in its place), logs in as the default administrator,
# changes a general setting and leaves the tab: pictures the question that says why nothing was
# saved (settings_failure_dialog.png), the panel kept as typed with the reason under it after No
# (settings_failure_kept.png), and the dashboard after leaving without saving
# (settings_failure_left.png):
#   scripts/show_settings_failure.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool and ffmpeg's x11grab; the administrator's password in LMV_ADMIN_PASSWORD. Not run by CI.
source "$(dirname "$0")/window_setup.sh"
mkdir -p "$data/lumevia4/general.cfg"

in_window '
    set -euo pipefail
    start_program lumevia4_settings_failure.log
    close_notice
    log_in
    click 454 552 2
    # "Remember last used protocols" ticked, then Home.
    click 153 273 1
    click 20 60 1.5
    shot settings_failure_dialog.png
    # No: the tab stays as typed.
    click 644 137 1
    shot settings_failure_kept.png
    # Home again, Yes: the dashboard, nothing saved.
    click 20 60 1.5
    click 679 137 2
    shot settings_failure_left.png
    stop_program
  '
ls -l "$out"/settings_failure_*.png

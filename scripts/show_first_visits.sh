#!/usr/bin/env bash
# Starts lumevia4 on a virtual 1024x768 X display with a fresh data folder and cache, logs in as the
# default administrator and pictures the screens a new user opens for the first time, once each has
# come: the archive (first_archive.png), its Operators tab (first_operators.png) and the carotid
# module's study wizard over the dashboard (first_wizard.png). The program's log (first_visits.log)
# has each rendered frame with its time, for the gaps between frames on these first visits:
#   scripts/show_first_visits.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs xdotool and ffmpeg's x11grab, and both modules built beside the program. The administrator's
# password is asked in the environment (LMV_ADMIN_PASSWORD). Not run by CI.
source "$(dirname "$0")/window_setup.sh"
# The dashboard centres its module buttons: the carotid module is the first of one or two.
carotid_x=512
if [ -f "$build/bin/LMV_Tesmira.so" ]; then carotid_x=430; fi

in_window CAROTID_X="$carotid_x" XDG_CACHE_HOME="$data/cache" '
    set -euo pipefail
    start_program first_visits.log
    close_notice
    log_in
    # The archive from the dashboard, then its Operators tab.
    click 339 552 3
    shot first_archive.png
    click 359 60 3
    shot first_operators.png
    # Home, the carotid module: the wizard in its own window, moved to the top left.
    click 20 60 2
    click "$CAROTID_X" 372 2
    wizard=$(xdotool search --sync --name "^New study$" | head -1)
    xdotool windowmove "$wizard" 0 0
    sleep 1
    shot first_wizard.png
    stop_program
  '
ls -l "$out"/first_*.png

#!/usr/bin/env bash
# Runs the whole journey (the test tst_journey_qml: login, a carotid cine-loop study through the
# wizard, its analysis, the archive, the stiffness review, exports and reports, the study folder in
# a second archive, a single-image study with IMT and a plaque, FMD and GTN studies, their reports
# and reviews) in a real window on a 1280x1024 virtual screen with a fresh data folder, and saves a
# picture of every step as build/screens/journey_*.png (the user manual's pictures come from here).
# Needs build/tests/bin/tst_journey_qml (and the plug-ins it loads from build/bin).
# Usage: scripts/show_journey.sh [<output folder>]   (default build/screens)
no_login=1
screen_size=1280x1024
source "$(dirname "$0")/window_setup.sh" build "${1:-build/screens}"
mkdir -p "$data/tmp"
in_xvfb XDG_CACHE_HOME="$data/cache" TMPDIR="$data/tmp" LMV_JOURNEY_SHOT_DIR="$out" LC_ALL=C.UTF-8 TZ=UTC \
  QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
  timeout 600 "$build/tests/bin/tst_journey_qml"
ls "$out"/journey_*.png

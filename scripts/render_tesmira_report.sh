#!/usr/bin/env bash
# Prints the FMD report of a fixture document (a whole examination with Doppler), its GTN variant
# and the partner edition under Xvfb, and renders each first page to a PNG in build/screens/.
# Not run by CI. Needs a configured build/ folder (scripts/build.sh).
source "$(dirname "$0")/draw_setup.sh"
cmake --build build -j3 --target tesmira_report_shot >/dev/null
mkdir -p build/screens
mkdir -p "$data/tmp"
for variant in fmd gtn partner; do
  pdf="build/screens/tesmira_report_${variant}.pdf"
  in_xvfb QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu TMPDIR="$data/tmp" \
    build/tests/bin/tesmira_report_shot "$pdf" "$variant"
  pdftoppm -r 60 -png "$pdf" "build/screens/tesmira_report_${variant}"
done
ls build/screens/tesmira_report_*

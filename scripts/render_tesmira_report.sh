#!/usr/bin/env bash
# Prints the FMD report of a fixture document (a whole examination with Doppler), its GTN variant
# and the partner edition under Xvfb, and renders each first page to a PNG in build/screens/.
# Not run by CI. Needs a configured build/ folder (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j3 --target tesmira_report_shot >/dev/null
mkdir -p build/screens
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
for variant in fmd gtn partner; do
  pdf="build/screens/tesmira_report_${variant}.pdf"
  env QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu XDG_DATA_HOME="$work" \
    TMPDIR="$work/tmp" xvfb-run -a -s "-screen 0 1024x768x24" build/tests/bin/tesmira_report_shot "$pdf" "$variant"
  pdftoppm -r 60 -png "$pdf" "build/screens/tesmira_report_${variant}"
done
ls build/screens/tesmira_report_*

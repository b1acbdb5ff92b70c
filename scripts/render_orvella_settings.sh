#!/usr/bin/env bash
# Renders the carotid settings page in a real window under Xvfb (1024 x 768) to PNG files in
# build/screens/: the page as configured by default and with the grey-level option enabled.
# Not run by CI. Needs a configured build/ folder (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j3 --target orvella_settings_shot >/dev/null
mkdir -p build/screens
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
for variant in default graylevel; do
  XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
    build/tests/bin/orvella_settings_shot "build/screens/orvella_settings_${variant}.png" "$variant"
done

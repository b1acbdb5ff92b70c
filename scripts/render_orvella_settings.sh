#!/usr/bin/env bash
# Renders the carotid settings page in a real window under Xvfb (1024 x 768) to PNG files in
# build/screens/: the page as configured by default and with the grey-level option enabled.
# Not run by CI. Needs a configured build/ folder (scripts/build.sh).
source "$(dirname "$0")/draw_setup.sh"
cmake --build build -j3 --target orvella_settings_shot >/dev/null
mkdir -p build/screens
for variant in default graylevel; do
  in_xvfb build/tests/bin/orvella_settings_shot "build/screens/orvella_settings_${variant}.png" "$variant"
done

#!/usr/bin/env bash
# Renders the FMD settings page in a real window under Xvfb (1024 x 768) to
# build/screens/tesmira_settings.png. Not run by CI. Needs a configured build/ folder (scripts/build.sh).
source "$(dirname "$0")/draw_setup.sh"
cmake --build build -j3 --target tesmira_settings_shot >/dev/null
mkdir -p build/screens
in_xvfb build/tests/bin/tesmira_settings_shot build/screens/tesmira_settings.png

#!/usr/bin/env bash
# Renders the FMD settings page in a real window under Xvfb (1024 x 768) to
# build/screens/tesmira_settings.png. Not run by CI. Needs a configured build/ folder (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j3 --target tesmira_settings_shot >/dev/null
mkdir -p build/screens
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  build/tests/bin/tesmira_settings_shot build/screens/tesmira_settings.png

#!/usr/bin/env bash
# Prints the test report of tst_reportpdf (a template with values, style sheet and image) and
# renders its page to a PNG to look at: scripts/render_report.sh [build folder] [png path prefix]
set -euo pipefail
build="${1:-build}"
png="${2:-/tmp/lumevia_report_page}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QTWEBENGINE_DISABLE_SANDBOX=1 \
  QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu XDG_DATA_HOME="$work" TMPDIR="$work/tmp" \
  LMV_REPORT_PNG="$png" "$build/tests/bin/tst_reportpdf" printsA4Pdf >/dev/null
echo "$png.png"

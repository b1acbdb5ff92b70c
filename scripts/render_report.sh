#!/usr/bin/env bash
# Prints the test report of tst_reportpdf (a template with values, style sheet and image), renders
# its page to a PNG, and shows the report preview in a real window under Xvfb (1024 x 768) to a
# second PNG: scripts/render_report.sh [build folder] [png path prefix]
source "$(dirname "$0")/draw_setup.sh"
build="${1:-build}"
png="${2:-/tmp/lumevia_report}"
mkdir -p "$data/tmp"
env QTWEBENGINE_DISABLE_SANDBOX=1 XDG_DATA_HOME="$data" TMPDIR="$data/tmp" QT_QPA_PLATFORM=offscreen \
  QT_QUICK_BACKEND=software QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
  LMV_REPORT_PNG="${png}_page" "$build/tests/bin/tst_reportpdf" printsA4Pdf >/dev/null 2>&1
in_xvfb QTWEBENGINE_DISABLE_SANDBOX=1 TMPDIR="$data/tmp" LMV_REPORT_PREVIEW_PNG="${png}_preview.png" \
  "$build/tests/bin/tst_reportpdf" previewSave >/dev/null 2>&1
echo "${png}_page.png ${png}_preview.png"

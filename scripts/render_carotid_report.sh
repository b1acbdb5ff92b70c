#!/usr/bin/env bash
# Prints the carotid study report and the three document reports of tst_carotid_report_pdf's
# fixture study, renders their pages to PNG files, and pictures the study report's preview window
# in a real window under Xvfb (1024 x 768):
#   scripts/render_carotid_report.sh [build folder] [png path prefix]
# Needs the target tst_carotid_report_pdf.
source "$(dirname "$0")/draw_setup.sh"
build="${1:-build}"
png="${2:-/tmp/carotid_report_}"
mkdir -p "$data/tmp"
in_xvfb QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu TMPDIR="$data/tmp" \
  LMV_REPORT_PNG="$png" LMV_REPORT_PREVIEW_PNG="${png}preview.png" "$build/tests/bin/tst_carotid_report_pdf" >/dev/null 2>&1
ls "${png}"*.png

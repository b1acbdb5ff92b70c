#!/usr/bin/env bash
# Pictures the three carotid review screens in the shell's review window under Xvfb (1024 x 768),
# on documents the review test makes through their classes and the archive: the IMT review, the
# plaque review with a plaque selected, the stiffness review as loaded, with a cycle switched off
# and an IMT stretch cut, and with the pressure editor refusing 250 mmHg
# (build/screens/review_*.png). Needs a configured build/ folder and ffmpeg. Not run by CI.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j3 --target tst_orvella_review_qml >/dev/null
out="$(realpath -m build/screens)"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" TMPDIR="$data" LC_ALL=C.UTF-8 TZ=UTC \
  LMV_REVIEW_SHOTS="$out" QT_QPA_PLATFORM=xcb timeout 300 \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  build/tests/bin/tst_orvella_review_qml CarotidSingleImageReviews::test_zz_pictures \
  CarotidStiffnessReview::test_zz_pictures
ls "$out"/review_*.png

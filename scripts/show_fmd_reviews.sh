#!/usr/bin/env bash
# Pictures the FMD and GTN review screens in the shell's review window under Xvfb (1024 x 768), on
# documents the review test makes through their classes and the archive: the FMD review as loaded,
# with a cut through the maximum, with the maximum-time guide held, with the pressure editor
# refusing 120 / 130 mmHg, the GTN review with its phase grips, and an FMD review without Doppler
# (build/screens/fmd_review*.png, gtn_review.png). Needs a configured build/ folder and ffmpeg.
# Not run by CI.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j3 --target tst_fmd_review_qml >/dev/null
out="$(realpath -m build/screens)"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" TMPDIR="$data" LC_ALL=C.UTF-8 TZ=UTC \
  LMV_REVIEW_SHOTS="$out" QT_QPA_PLATFORM=xcb timeout 300 \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  build/tests/bin/tst_fmd_review_qml FMDReview::test_zz_pictures
ls "$out"/fmd_review*.png "$out"/gtn_review.png

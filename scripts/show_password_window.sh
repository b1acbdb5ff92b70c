#!/usr/bin/env bash
# Pictures the password window under Xvfb (build/screens/password_window.png): the administrator's
# own password change with a too short new password, so the error line shows. Needs lmv_qmlshot
# (cmake --build build --target lmv_qmlshot), ffmpeg's x11grab and the administrator's password in
# LMV_ADMIN_PASSWORD. The archive is a throw-away one. Not run by CI.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/screens
out="$(cd build/screens && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
password="${LMV_ADMIN_PASSWORD:?set LMV_ADMIN_PASSWORD to the default administrator password (README: First login)}"
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb OUT="$out" PASSWORD="$password" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    build/bin/lmv_qmlshot tests/ui/archive/PasswordWindowShot.qml --arg "$PASSWORD" &
    pid=$!
    sleep 2.5
    ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$OUT/password_window.png"
    wait "$pid"
  '
ls -l "$out/password_window.png"

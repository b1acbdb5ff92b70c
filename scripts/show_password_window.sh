#!/usr/bin/env bash
# Pictures the password window under Xvfb (build/screens/password_window.png): the administrator's
# own password change with a too short new password, so the error line shows. Needs lmv_qmlshot
# (cmake --build build --target lmv_qmlshot), ffmpeg's x11grab and the administrator's password in
# LMV_ADMIN_PASSWORD. The archive is a throw-away one. Not run by CI.
#   scripts/show_password_window.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
source "$(dirname "$0")/window_setup.sh"

in_window QMLSHOT="$build/bin/lmv_qmlshot" '
    set -euo pipefail
    "$QMLSHOT" tests/ui/archive/PasswordWindowShot.qml --arg "$PASSWORD" > "$OUT/password_window.log" 2>&1 &
    pid=$!
    wait_line "$OUT/password_window.log" "password window drawn"
    shot password_window.png
    kill -TERM "$pid"
    wait "$pid" || true
  '
ls -l "$out/password_window.png"

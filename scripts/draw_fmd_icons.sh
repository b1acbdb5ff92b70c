#!/usr/bin/env bash
# Redraws the FMD setup panel's sound icons (soundOn, soundOff in
# LMV_Common/images) from scripts/icons/DrawFmdIcons.qml, and the FMD screen's alert sound
# (LMV_Tesmira/qml/fmd_beep.wav). Needs build/bin/lmv_qmlshot. Not part of the build: commit the
# files. Usage: scripts/draw_fmd_icons.sh
source "$(dirname "$0")/draw_setup.sh"
draw_offscreen scripts/icons/DrawFmdIcons.qml --arg "$(realpath LMV_Common/images)"
# 0.25 s of 1 kHz at 22.05 kHz, 16-bit mono, faded in and out over 10 ms.
python3 - <<'PY'
import math, struct, wave
rate, n, fade = 22050, 5512, 220
with wave.open("LMV_Tesmira/qml/fmd_beep.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for i in range(n):
        g = min(1.0, i / fade, (n - 1 - i) / fade)
        frames += struct.pack("<h", int(20000 * g * math.sin(2 * math.pi * 1000 * i / rate)))
    w.writeframes(bytes(frames))
PY
echo "FMD icons and beep written"

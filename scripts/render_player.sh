#!/usr/bin/env bash
# Plays a generated clip (640 x 480, 25 fps) in the video player inside a media panel, in the
# program's real window under Xvfb, and saves two pictures: playing, and zoomed with the settings
# panel open (build/screens/player_video_plain.png, build/screens/player_video_zoom.png); the live
# player on a camera showing a test card, live and recording (build/screens/player_live_live.png,
# build/screens/player_live_recording.png); the crop page of the study-creation wizard on a still
# image (build/screens/player_crop_page.png); and the live player saying its recording could not be
# finished (build/screens/player_recording_failed.png); and the video player whose file is gone
# (build/screens/player_video_missing.png).
# Needs build/bin/lmv_qmlshot (cmake --build build --target lmv_qmlshot) and ffmpeg. Not run by CI.
source "$(dirname "$0")/draw_setup.sh"
out="$(realpath -m build/screens)"
mkdir -p "$out"
clip="$data/clip.mp4"
ffmpeg -v error -y -nostdin -f lavfi -i "testsrc2=size=640x480:rate=25:duration=6" \
  -c:v mpeg4 -q:v 3 -pix_fmt yuv420p "$clip"
for mode in plain zoom; do
  draw_in_window tests/ui/player/MediaPanelShot.qml "$out/player_video_$mode.png" --wait 2500 --arg "$clip|$mode"
  echo "player: $out/player_video_$mode.png"
done
draw_in_window tests/ui/player/MediaPanelShot.qml "$out/player_video_missing.png" --wait 2000 \
  --arg "$data/gone_clip.mp4|missing"
echo "player without its file: $out/player_video_missing.png"
for mode in live recording; do
  draw_in_window tests/ui/player/LiveVideoPlayerShot.qml "$out/player_live_$mode.png" --wait 2500 --test-camera \
    --arg "$data/recorded_$mode.mp4|$mode"
  echo "live player: $out/player_live_$mode.png"
done
image="$data/frame.png"
ffmpeg -v error -y -nostdin -f lavfi -i "testsrc2=size=800x600:rate=1" -frames:v 1 "$image"
draw_in_window tests/ui/player/CropPageShot.qml "$out/player_crop_page.png" --wait 1500 --arg "$image"
echo "crop page: $out/player_crop_page.png"
draw_in_window tests/ui/player/RecordingFailedShot.qml "$out/player_recording_failed.png" --wait 1500
echo "recording failed: $out/player_recording_failed.png"

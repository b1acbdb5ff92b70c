#!/usr/bin/env bash
# Pictures the carotid cine-loop screen in a real 1024x768 window under Xvfb, on the synthetic
# carotid clip made into a study (tests/orvella/shots): Start refused before the setup, the
# calibration line being traced over a picture that stays where it was (cineloop_drawing_line.png;
# the ROI likewise, cineloop_drawing_roi.png), page 0 with a refused calibration value and the form
# it takes, with the calibration and the ROI, the editors (a rotation typed without its sign and
# the form it takes, cineloop_rotation_hint.png), page 1 with the blood-pressure alert,
# the recording dot lit (cineloop_recording_dot.png), the recording paused by the shell's quit
# (cineloop_quit_paused.png), recording with both graphs, the saving state ("Saving…" with its
# progress, Home refused with why: cineloop_saving.png), a save the archive refuses (with its
# reason), the "SAVED" flash, the warning about the saved cycles, the unsaved-data question, and a
# clip without its near wall for two seconds: no diameter shown and the notice saying why
# (cineloop_no_near_wall.png), and one whose near wall is raised into the ROI's top edge: no diameter,
# the IMT shown, the notice saying the ROI cuts the near wall (cineloop_near_wall_cut.png), and one whose far
# intima the ROI finds on some frames only: "-.--" for the IMT with the notice saying why
# (cineloop_no_imt.png), the IMT of the last frame (cineloop_imt_at_end.png) and at once that of a new
# calibration (cineloop_imt_new_calibration.png); the screen made by an asynchronous loader as the main
# window makes it, with 40 mm chosen from its Line length list by its row (cineloop_length_40.png), and
# the list open, in order (cineloop_length_list.png); and the real brachial clip of the test data with the
# ROI laid under the artery: no diameter, no IMT, the notice saying no lumen lies in the
# ROI (cineloop_no_lumen.png). Needs build/tests/bin/orvella_cineloop_shots
# (cmake --build build --target orvella_cineloop_shots). Not run by CI.
# Usage: scripts/show_cineloop.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
no_login=1
source "$(dirname "$0")/window_setup.sh"
show_test_pictures "$build/tests/bin/orvella_cineloop_shots"
# The Line length list open over the screen made as the main window makes it: the drop-down is a
# window of its own, taken from the display (a 1280x1024 one, which holds the whole window) with
# ffmpeg's x11grab (cineloop_length_list.png).
screen_size=1280x1024 show_test_pictures bash -c '"$0" CineloopShots::test_zz_lengthList > "$1/length_list.log" 2>&1 & p=$!
  for i in $(seq 1 120); do grep -q LMV_SHOT_LIST_OPEN "$1/length_list.log" && break; sleep 0.5; done
  sleep 1
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 "$1/cineloop_length_list.png"
  wait $p' "$build/tests/bin/orvella_cineloop_shots" "$out"
echo "cine-loop pictures in $out"

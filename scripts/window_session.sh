# Sourced inside the virtual display by in_window (scripts/window_setup.sh): what the scripts that
# drive the program's window do again and again. Reads LMV_PROGRAM, OUT, PASSWORD and
# LMV_SCREEN_SIZE (the virtual screen's size, default 1024x768).
#
# Pictures wait for what is drawn, not for a fixed time: a window stays black until its program
# has rendered a frame into it, and on a loaded machine that can take many seconds. The Qt Quick
# programs in the display log each rendered frame ("Frame rendered ...", QT_LOGGING_RULES set by
# in_window), so a script waits for that line in the program's output.

# shot <name.png>: the whole screen into $OUT.
shot() { ffmpeg -loglevel error -y -f x11grab -video_size "${LMV_SCREEN_SIZE:-1024x768}" -i "$DISPLAY" -frames:v 1 "$OUT/$1"; }
# click <x> <y> [<seconds to wait after>]
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }

# wait_line <file> <text> [<seconds>]: until the file holds a line with the text (default 120 s;
# then a note on stderr and status 1).
wait_line() {
  local deadline=$((SECONDS + ${3:-120}))
  until grep -qF -- "$2" "$1" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "waited in vain for '$2' in $1" >&2
      return 1
    fi
    sleep 0.2
  done
}
# wait_frame <log file>: until the Qt Quick program writing that log has rendered a frame.
wait_frame() { wait_line "$1" "Frame rendered"; }
# wait_window <name>: until a window of that name (a regular expression) is shown and drawn, for
# widget windows, which log no frames: the screen is no longer all black and the same in two grabs
# half a second apart (a window just mapped shows what lay under it until it paints).
wait_window() {
  timeout 120 xdotool search --sync --onlyvisible --name "$1" >/dev/null
  local deadline=$((SECONDS + 120)) grab last
  grab="$(mktemp)"
  last="$(mktemp)"
  while [ "$SECONDS" -lt "$deadline" ]; do
    ffmpeg -loglevel error -y -f x11grab -video_size "${LMV_SCREEN_SIZE:-1024x768}" -i "$DISPLAY" -frames:v 1 -f rawvideo \
      -pix_fmt gray "$grab" || break
    if ! cmp -s -n "$(stat -c %s "$grab")" "$grab" /dev/zero && cmp -s "$grab" "$last"; then
      break
    fi
    cp "$grab" "$last"
    sleep 0.5
  done
  rm -f "$grab" "$last"
}

# start_program <log name>: starts the program (output in $OUT/<log name>, process id in pid),
# moves its window to the top left of the screen, where a 768-pixel screen gets the compact
# 1024 x 686 window that the click positions of the scripts assume, and waits for its first frame
# there.
start_program() {
  "$LMV_PROGRAM" > "$OUT/$1" 2>&1 &
  pid=$!
  local window
  window=$(xdotool search --sync --name "^Lumevia$" | head -1)
  xdotool windowmove "$window" 0 0
  wait_frame "$OUT/$1"
  # The first screen is made after the window's first frame (the main window's loader makes its
  # screens between frames).
  wait_line "$OUT/$1" "Screen shown: "
  # The layout of the moved window settles in the frames that follow.
  sleep 1
}
# The first-login notice over the login screen, closed.
close_notice() { click 679 302; }
# The default administrator logged in by keys, from the user-name field.
log_in() {
  xdotool type --delay 40 "doziv"
  xdotool key Tab
  enter_password
}
enter_password() {
  xdotool type --delay 40 "$PASSWORD"
  xdotool key Return
  sleep 2
}
stop_program() { kill -TERM "$pid" 2>/dev/null || true; wait "$pid" || true; }

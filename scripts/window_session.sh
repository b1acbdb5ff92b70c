# Sourced inside the virtual display by in_window (scripts/window_setup.sh): what the scripts that
# drive the program's window do again and again. Reads LMV_PROGRAM, OUT and PASSWORD.

# shot <name.png>: the whole screen into $OUT.
shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$OUT/$1"; }
# click <x> <y> [<seconds to wait after>]
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }

# start_program <log name>: starts the program (output in $OUT/<log name>, process id in pid) and
# moves its window to the top left of the screen, where a 768-pixel screen gets the compact
# 1024 x 686 window that the click positions of the scripts assume.
start_program() {
  "$LMV_PROGRAM" > "$OUT/$1" 2>&1 &
  pid=$!
  local window
  window=$(xdotool search --sync --name "^Lumevia$" | head -1)
  xdotool windowmove "$window" 0 0
  sleep 3
}
# The first-login notice over the login screen, closed.
close_notice() { click 679 272; }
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

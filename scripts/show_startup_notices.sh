#!/usr/bin/env bash
# The start-up messages about the data folder, on a virtual 1024x768 display:
#   archive_in_use.png         a second program started on the data folder while the first runs
#                              (it says by which program and which lock file, and leaves)
#   archive_lock_pipe.png      a pipe in the place of the lock file (it names it and leaves)
#   data_folder_read_only.png  a read-only data folder (a read-only mount of it, which stops root
#                              too; needs unshare)
#   archive_folders_unread.png a start whose archive names a study folder on a disk that is not
#                              there (it is left as it is, and said)
#   scripts/show_startup_notices.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs python3 (to add the study to the archive) and ffmpeg (to grab the screen); not run by CI.
no_login=1
source "$(dirname "$0")/window_setup.sh"
in_window '
    start_program first.log
    "$LMV_PROGRAM" > "$OUT/lumevia4_second.log" 2>&1 & second=$!
    wait_window "^Archive locked"
    xdotool mousemove 1010 750
    shot archive_in_use.png
    xdotool key Return || true
    wait $second; echo "second program: exit status $?"
    kill -TERM $pid; wait $pid; echo "first program: exit status $?"'

# A pipe where the lock file goes: refused with the file named, never waiting on the pipe.
mkfifo "$data/lumevia4/lmv4.lock"
in_window '
    "$LMV_PROGRAM" > "$OUT/lumevia4_pipe.log" 2>&1 & pid=$!
    wait_window "^Archive locked"
    xdotool mousemove 1010 750
    shot archive_lock_pipe.png
    xdotool key Return || true
    wait $pid; echo "pipe for a lock: exit status $?"'
rm -f "$data/lumevia4/lmv4.lock"

# A read-only data folder.
mkdir -p "$data/readonly/lumevia4"
in_window DATA_RO="$data/readonly" '
    XDG_DATA_HOME="$DATA_RO" unshare -rm sh -c "mount --bind \"\$1\" \"\$1\" && mount -o remount,bind,ro \"\$1\" && exec \"\$2\"" \
      sh "$DATA_RO/lumevia4" "$LMV_PROGRAM" > "$OUT/lumevia4_readonly.log" 2>&1 & pid=$!
    wait_window "^Data folder"
    xdotool mousemove 1010 750
    shot data_folder_read_only.png
    xdotool key Return || true
    wait $pid; echo "read-only data folder: exit status $?"'

# A study whose folder is a link to a disk that is not mounted.
python3 - "$data/lumevia4/lmv4.db" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("INSERT INTO studies (id, id_lmv, plugin_uuid, study_type, notes, creation_date, modification_date) "
          "VALUES (41, 'S211105140709123', '{00000000-0000-0000-0000-000000000000}', 'Orvella', '', "
          "'2021-11-05T14:07:09.123Z', '2021-11-05T14:07:09.123Z')")
c.execute("INSERT INTO files (study_id, id_lmv, name_prefix, ext, creation_date, modification_date) "
          "VALUES (41, '211105140709123', 'clip', 'mp4', '2021-11-05T14:07:09.123Z', '2021-11-05T14:07:09.123Z')")
c.commit()
PY
ln -s /media/archive-disk/41 "$data/lumevia4/storage/41"
in_window '
    "$LMV_PROGRAM" > "$OUT/lumevia4_folders.log" 2>&1 & pid=$!
    wait_window "^Archive folders"
    xdotool mousemove 1010 750
    shot archive_folders_unread.png
    xdotool key Return || true
    sleep 2
    kill -TERM $pid; wait $pid; echo "exit status $?"'
ls -l "$out/archive_in_use.png" "$out/archive_lock_pipe.png" "$out/data_folder_read_only.png" "$out/archive_folders_unread.png"

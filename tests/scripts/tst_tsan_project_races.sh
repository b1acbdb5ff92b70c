#!/bin/sh
# The judge of thread-sanitizer reports (scripts/tsan_project_races.awk) on saved reports: a race on
# the project's data through an out-of-line Qt function counts, by the project's library or by its
# source file; races inside Qt, reached from the project's code only through Qt's event delivery, do
# not. A report with the project's code in an access passes only as one of Qt's hand-overs named in
# tests/tsan_handovers.supp, whatever its stacks look like otherwise. The races of
# tsan_race_examples.cpp (a frame handed to the window without its lock, pixels freed while the
# window copies them, a plain counter) are real reports of the detector and fail.
#   tst_tsan_project_races.sh <source folder>
set -u
src="$1"
judge="$src/scripts/tsan_project_races.awk"
reports="$src/tests/scripts/tsan_reports"
handovers="$src/tests/tsan_handovers.supp"
failures=0
TMPDIR_RACES="$(mktemp -d)"
trap 'rm -rf "$TMPDIR_RACES"' EXIT

# check <expected status> <what> <modules> <source folder> <reports...>: the judge's status on them,
# with the hand-overs in $with (none when empty).
with="$handovers"
check() {
  expected="$1"; what="$2"; modules="$3"; root="$4"; shift 4
  out="$(cat "$@" | awk -v "modules=$modules" -v "root=$root/" -v "build=$root/build-tsan" -v "handovers=$with" \
    -f "$judge")"
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL: $what: status $status, expected $expected"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  else
    echo "PASS: $what"
  fi
  last="$out"
}

ours="libLMV_Common.so libLMV_AV.so tst_processor"
check 0 "a project frame below a Qt frame, by its library" "$ours" /nonexistent "$reports/project_below_qt.log"
check 0 "a project frame below a Qt frame, by its source file" "" "$src" "$reports/project_below_qt.log"
check 1 "a race wholly inside Qt (the project's only where the memory and the thread were made)" "$ours" "$src" \
  "$reports/qt_only.log"
check 1 "a race inside Qt's signal delivery, the project's functions below it" "$ours" "$src" \
  "$reports/qt_slot_object.log"
check 1 "implicitly shared data freed inside Qt, called by the project, against the project's atomic drop" "$ours" \
  "$src" "$reports/qt_shared_free.log"

# Qt's hand-overs with the project's code in an access: each fails the line by itself and passes by
# its name in the hand-overs only.
for handover in \
  "qt_queued_call.log:a queued call's event, made by Qt on the decoding thread, read by the player's moc code" \
  "qt_queued_signal.log:a signal's event, made by Qt on the decoding thread as the player pauses, read by the slot object" \
  "qt_thread_pool_queue.log:a thread pool's queue entry, made by Qt as a worker is started, freed by the pool thread" \
  "qt_event_list.log:the GUI thread's event list, grown by Qt on the decoding thread, compacted by the event loop" \
  "qt_event_list_item.log:the same list grown as a player's thread hands the picture a frame (ImageDataItem::setFrame)" \
  "qt_event_list_qml_thread.log:the QML loader thread's event list, grown by Qt on the GUI thread, compacted by that thread" \
  "qt_internal_both.log:both accesses inside Qt's unnamed code (the event list posted to and compacted)" \
  "qt_shared_image_free.log:an image's pixels freed by Qt's destructor on the player's thread, read inside Qt on the GUI thread"
do
  with=""
  check 0 "${handover#*:}, without the hand-overs" "$ours tst_items_image" "$src" "$reports/${handover%%:*}"
  with="$handovers"
  check 1 "${handover#*:}, a hand-over named" "$ours tst_items_image" "$src" "$reports/${handover%%:*}"
done

# Races of the project's own code, near those hand-overs: they fail.
check 0 "a block made by the project's own code, read on another thread" "$ours" "$src" "$reports/project_made.log"
check 0 "one access inside Qt's unnamed code, the other the project's own" "$ours" "$src" \
  "$reports/project_into_qt_list.log"
# A side that is the whole stack: the same list's compaction with a frame of the project's below it.
sed 's/^    #2 <null> <null> (libQt5Core.so.5+0x2b3d16)$/&\n    #3 QtAV::AVPlayer::Private::run(QtAV::AVPlayer*, int) <null> (libLMV_AV.so+0x20593)/' \
  "$reports/qt_event_list_qml_thread.log" >"$TMPDIR_RACES/below.log"
check 0 "the QML thread's list compacted with the project's frame below" "$ours" "$src" "$TMPDIR_RACES/below.log"
check 0 "the same pixels read by the project's own code" "$ours tst_items_image" "$src" \
  "$reports/project_reads_freed_image.log"
examples="tsan_race_examples"
check 0 "a frame image handed from the player's thread to the window without the lock" "$examples" "$src" \
  "$reports/project_frame_unlocked.log"
check 0 "pixels freed by the player's thread while the window copies them" "$examples" "$src" \
  "$reports/project_pixels_freed_while_copied.log"
check 0 "a frame counter counted on one thread, read on the other" "$examples" "$src" "$reports/project_counter.log"

# A hand-over without its two sides is refused, not read as passing everything.
broken="$(mktemp)"
echo 'handover: free; QImageData::~QImageData()' >"$broken"
with="$broken"
check 2 "a hand-over without its two sides" "$ours" "$src" "$reports/qt_only.log"
rm -f "$broken"
with="$handovers"

# Of several reports, only the project's is printed, whole.
check 0 "several reports" "$ours" "$src" "$reports/qt_only.log" "$reports/project_below_qt.log" \
  "$reports/qt_slot_object.log"
if [ "$(printf '%s\n' "$last" | grep -c 'WARNING: ThreadSanitizer')" -ne 1 ] \
  || ! printf '%s\n' "$last" | grep -q 'StudyDocument::writeExport' \
  || ! printf '%s\n' "$last" | grep -q 'SUMMARY: ThreadSanitizer: data race .* in QString::append'; then
  echo "FAIL: several reports: printed"
  printf '%s\n' "$last"
  failures=$((failures + 1))
fi
exit "$failures"

#!/bin/sh
# The judge of thread-sanitizer reports (scripts/tsan_project_races.awk) on saved reports: a race on
# the project's data through an out-of-line Qt function counts, by the project's library or by its
# source file; races inside Qt, reached from the project's code only through Qt's event delivery, or
# on a block Qt made for its own hand-over, with both accesses in Qt's unnamed code, or freeing Qt's
# shared data in its destructor against a read inside Qt, do not.
#   tst_tsan_project_races.sh <source folder>
set -u
src="$1"
judge="$src/scripts/tsan_project_races.awk"
reports="$src/tests/scripts/tsan_reports"
failures=0

# check <expected status> <what> <modules> <source folder> <reports...>: the judge's status on them.
check() {
  expected="$1"; what="$2"; modules="$3"; root="$4"; shift 4
  out="$(cat "$@" | awk -v "modules=$modules" -v "root=$root/" -v "build=$root/build-tsan" -f "$judge")"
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
check 1 "a queued call's event, made by Qt on the decoding thread, read by the slot's caller" "$ours" "$src" \
  "$reports/qt_queued_call.log"
check 1 "the GUI thread's event list, grown by Qt on the decoding thread, compacted by the event loop" "$ours" \
  "$src" "$reports/qt_event_list.log"
check 0 "a block made by the project's own code, read on another thread" "$ours" "$src" "$reports/project_made.log"
check 1 "both accesses inside Qt's unnamed code (the event list posted to and compacted)" "$ours" "$src" \
  "$reports/qt_internal_both.log"
check 0 "one access inside Qt's unnamed code, the other the project's own" "$ours" "$src" \
  "$reports/project_into_qt_list.log"
check 1 "an image's pixels freed by Qt's destructor on the player's thread, read inside Qt on the GUI thread" "$ours" \
  "$src" "$reports/qt_shared_image_free.log"
check 0 "the same pixels read by the project's own code" "$ours" "$src" "$reports/project_reads_freed_image.log"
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

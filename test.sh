#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest.
#   ./test.sh                 Release build in build/, all tests
#   ./test.sh --asan [-R re]  ASan+UBSan build in build-asan/, tests matching re (default all)
#   ./test.sh --tsan [-R re]  ThreadSanitizer build in build-tsan/
#   ./test.sh --werror ...    warnings of the project's own code (compiler and moc) fail the build
set -euo pipefail
cd "$(dirname "$0")"

builddir=build
sanitizer=""
werror=OFF
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) builddir=build-asan; sanitizer=address ;;
    --tsan) builddir=build-tsan; sanitizer=thread ;;
    --werror) werror=ON ;;
    -R) ctest_args+=(-R "$2"); shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

./scripts/packages.sh
source ./scripts/build.sh
if [ -n "$sanitizer" ] && [ ${#ctest_args[@]} -gt 0 ]; then
  # A sanitizer run of some tests builds only those tests (and what they link).
  lmv_configure "$builddir" -DLMV_SANITIZER="$sanitizer" -DLMV_BUILD_BENCH=OFF -DLMV_WARNINGS_AS_ERRORS="$werror"
  LMV_TARGETS="$(lmv_tests_matching "$builddir" "${ctest_args[1]}" | tr '\n' ' ')"
  if [ -z "$LMV_TARGETS" ]; then echo "no test matches ${ctest_args[1]}" >&2; exit 1; fi
  export LMV_TARGETS
fi
if [ "$werror" = ON ]; then
  # The compiler stops at its own warnings; moc only prints its warnings, so the log is checked.
  log="$(mktemp)"
  lmv_build "$builddir" -DLMV_SANITIZER="$sanitizer" ${sanitizer:+-DLMV_BUILD_BENCH=OFF} -DLMV_WARNINGS_AS_ERRORS=ON 2>&1 | tee "$log"
  if grep -iE 'warning:|automoc warning' "$log" >/dev/null; then
    echo "the build printed warnings:" >&2
    grep -iE 'warning:|automoc warning' "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
else
  lmv_build "$builddir" -DLMV_SANITIZER="$sanitizer" ${sanitizer:+-DLMV_BUILD_BENCH=OFF} -DLMV_WARNINGS_AS_ERRORS=OFF
fi

export QT_QPA_PLATFORM=offscreen
# Leaks are looked for (tests that run a QML engine turn it off in their own environment); what
# third-party libraries keep until exit is suppressed by their own functions in tests/lsan.supp.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
root="$PWD"
cd "$builddir"
if [ "$sanitizer" != thread ]; then
  ctest --output-on-failure -j"$(lmv_jobs)" "${ctest_args[@]}"
  exit 0
fi
# Qt is not built for the race detector: a signal queued from a decoding thread to the GUI thread
# is handed over under Qt's own lock, which the detector cannot see, so now and then it reports the
# event's memory as raced (about one run in three of the processor's tests on a busy machine). A
# test passes if one of three runs is clean. ctest prints the report of every failed run; a run
# whose report has the project's own code in one of the accesses fails the line even when a later
# run is clean, unless the report is one of Qt's hand-overs named in tests/tsan_handovers.supp
# (scripts/tsan_project_races.awk).
log="$(mktemp)"
rc=0
ctest --output-on-failure -j"$(lmv_jobs)" "${ctest_args[@]}" --repeat until-pass:3 2>&1 | tee "$log" || rc=$?
modules="$(find . -type f \( -name '*.so' -o -perm -u+x \) -not -path '*/CMakeFiles/*' -not -path './test-data/*' \
  -printf '%f\n' | sort -u | tr '\n' ' ')"
judged=0
awk -v root="$root/" -v build="$PWD" -v modules="$modules" -v handovers="$root/tests/tsan_handovers.supp" \
  -f "$root/scripts/tsan_project_races.awk" "$log" >"$log.ours" || judged=$?
if [ "$judged" -eq 0 ]; then
  echo "thread sanitizer reports with the project's own code in an access (a retry passed, the race stays):" >&2
  cat "$log.ours" >&2
  rc=1
elif [ "$judged" -ne 1 ]; then
  echo "the thread sanitizer reports could not be judged" >&2
  rc=1
fi
rm -f "$log" "$log.ours"
exit "$rc"

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest.
#   ./test.sh                 Release build in build/, all tests
#   ./test.sh --asan [-R re]  ASan+UBSan build in build-asan/, tests matching re (default all)
#   ./test.sh --tsan [-R re]  ThreadSanitizer build in build-tsan/
set -euo pipefail
cd "$(dirname "$0")"

builddir=build
sanitizer=""
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) builddir=build-asan; sanitizer=address ;;
    --tsan) builddir=build-tsan; sanitizer=thread ;;
    -R) ctest_args+=(-R "$2"); shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

./scripts/packages.sh
source ./scripts/build.sh
if [ -n "$sanitizer" ] && [ ${#ctest_args[@]} -gt 0 ]; then
  # A sanitizer run of some tests builds only those tests (and what they link).
  lmv_configure "$builddir" -DLMV_SANITIZER="$sanitizer" -DLMV_BUILD_BENCH=OFF
  LMV_TARGETS="$(lmv_tests_matching "$builddir" "${ctest_args[1]}" | tr '\n' ' ')"
  if [ -z "$LMV_TARGETS" ]; then echo "no test matches ${ctest_args[1]}" >&2; exit 1; fi
  export LMV_TARGETS
fi
lmv_build "$builddir" -DLMV_SANITIZER="$sanitizer" ${sanitizer:+-DLMV_BUILD_BENCH=OFF}

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cd "$builddir"
ctest --output-on-failure -j"$(lmv_jobs)" "${ctest_args[@]}"

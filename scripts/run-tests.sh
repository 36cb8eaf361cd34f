#!/usr/bin/env bash
# Runs the ctest suites of one build folder in parallel and checks that no sanitizer
# reported anything, in the test programs or in the programs they start (the server, the
# extension inside it). Its output ends with ctest's summary line.
# Usage: run-tests.sh BUILD_DIR [CTEST_ARGUMENT...]
set -euo pipefail
build="$1"; shift
reports="$build/sanitizer-reports"
rm -rf "$reports"; mkdir -p "$reports"
# Every report ends the program that made it and is kept as a file, so a report in a
# program that a test starts fails the run as well.
common="halt_on_error=1:print_stacktrace=1:log_path=$reports/report"
export ASAN_OPTIONS="$common:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="$common${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="$common:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@") >"$build/ctest.log" 2>&1 \
  || status=$?
summary="$(grep -E '^[0-9]+% tests passed' "$build/ctest.log" | tail -1 || true)"
grep -v -E '^[0-9]+% tests passed' "$build/ctest.log" || true

shopt -s nullglob
found=("$reports"/report*)
if ((${#found[@]})); then
  echo "Sanitizer reports in $reports:"
  for f in "${found[@]}"; do echo "---- $f"; head -60 "$f"; done
  status=1
  # The reports fail the stage even where every test passed: one failure more.
  if [[ "$summary" =~ ^([0-9]+)%\ tests\ passed,\ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((BASH_REMATCH[2] + 1)) total=$((BASH_REMATCH[3] + 1))
    summary="$(( (total - failed) * 100 / total ))% tests passed, $failed tests failed out of $total (sanitizer reports count as one failed test)"
  fi
fi
echo "${summary:-0% tests passed, 1 tests failed out of 1 (ctest did not run)}"
exit "$status"

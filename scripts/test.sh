#!/usr/bin/env bash
# Installs what the tests need, then builds each configuration once and runs its suites in
# parallel:
#   plain  every test (build/, or the folder BUILD_DIR names)
#   asan   the core, the console program and the extension with AddressSanitizer and
#          UndefinedBehaviorSanitizer, their unit tests and the system tests (<build>-asan)
#   tsan   the core's in-process thread tests with ThreadSanitizer (<build>-tsan)
#   fuzz   each libFuzzer target for FUZZ_TEST_SECONDS (default 5) from its seed corpus,
#          built by clang (<build>-fuzz)
# STAGES names the stages to run (default "plain asan tsan fuzz"). Every stage runs even when
# one before it failed; the last line adds up the tests of all of them, as ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" debian-packages.txt test-packages.txt
command -v npm >/dev/null || "$root/scripts/install-deps.sh" npm-packages.txt
build="${BUILD_DIR:-$root/build}"
stages="${STAGES:-plain asan tsan fuzz}"
# The real program runs in the tests without a window and without starting a browser.
export QT_QPA_PLATFORM=offscreen BROWSER=/bin/true

summaries=()
run_stage() {
  local name="$1" dir="$2" started=$SECONDS; shift 2
  echo "==== stage $name: build in $dir"
  local line="0% tests passed, 1 tests failed out of 1 (the build failed)"
  if "$@"; then
    "$root/scripts/run-tests.sh" "$dir" "${ctest_args[@]}" | tee "$dir/stage.log" || true
    line="$(tail -1 "$dir/stage.log")"
  fi
  echo "==== stage $name ($((SECONDS - started)) s): $line"
  summaries+=("$name: $line")
}

for stage in $stages; do
  case "$stage" in
    plain) ctest_args=()
           run_stage plain "$build" env BUILD_DIR="$build" "$root/scripts/build.sh" ;;
    asan)  ctest_args=()
           run_stage asan "$build-asan" "$root/scripts/sanitizer-build.sh" asan "$build-asan" ;;
    tsan)  ctest_args=(-E '_NOT_BUILT$')
           run_stage tsan "$build-tsan" "$root/scripts/sanitizer-build.sh" tsan "$build-tsan" ;;
    fuzz)  ctest_args=(-R '^fuzz_')
           run_stage fuzz "$build-fuzz" env FUZZ_BUILD_DIR="$build-fuzz" \
             "$root/scripts/fuzz-build.sh" -DZEVIQ_FUZZ_TEST_SECONDS="${FUZZ_TEST_SECONDS:-5}" ;;
    *) echo "test.sh: unknown stage '$stage'" >&2; exit 2 ;;
  esac
done

passed=0 failed=0
echo "==== stages"
for s in "${summaries[@]}"; do
  echo "  $s"
  if [[ "$s" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1])); passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
done
total=$((passed + failed))
echo "$(( total ? passed * 100 / total : 0 ))% tests passed, $failed tests failed out of $total"
((failed == 0 && total > 0))

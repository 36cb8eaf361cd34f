#!/usr/bin/env bash
# Configures and builds one sanitizer configuration.
# Usage: sanitizer-build.sh asan BUILD_DIR   the core, the console program and the extension
#                                             with AddressSanitizer and UndefinedBehaviorSanitizer,
#                                             with their tests (no browser tests)
#        sanitizer-build.sh tsan BUILD_DIR   the core's tests with ThreadSanitizer, without
#                                             Qt (ThreadSanitizer does not see Qt's own locking)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="$1" build="$2"
# The in-process tests of the core that run its threads: start-up and stop of the listener,
# many workers at once, the extension host, the piped process and the worker threads.
tsan_targets=(http_server_core_tests http_server_concurrency_tests http_server_host_tests
              platform_process_tests platform_os_tests)
case "$kind" in
  asan)
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEVIQ_SANITIZE=address,undefined -DZEVIQ_BUILD_BROWSER_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)"
    ;;
  tsan)
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEVIQ_SANITIZE=thread -DZEVIQ_BUILD_CONSOLE=OFF -DZEVIQ_BUILD_EXTENSION=OFF \
      -DZEVIQ_BUILD_BROWSER_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target "${tsan_targets[@]}"
    ;;
  *) echo "sanitizer-build.sh: asan or tsan, not '$kind'" >&2; exit 2 ;;
esac

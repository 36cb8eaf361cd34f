#!/usr/bin/env bash
# Installs what the tests need, builds everything once and runs every test suite, in parallel.
# BUILD_DIR names another build folder than build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" debian-packages.txt test-packages.txt
command -v npm >/dev/null || "$root/scripts/install-deps.sh" npm-packages.txt
"$root/scripts/build.sh"
# The real program runs in the tests without a window and without starting a browser.
export QT_QPA_PLATFORM=offscreen BROWSER=/bin/true
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)" --timeout 600

#!/usr/bin/env bash
# Installs what the tests need, builds everything once and runs every test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" debian-packages.txt test-packages.txt
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen BROWSER=/bin/true
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" --timeout 600

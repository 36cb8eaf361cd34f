#!/usr/bin/env bash
# Configures and builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or FUZZ_BUILD_DIR). Only the libraries the
# fuzz targets reach are built; the console, the tests and the extension library are left out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZEVIQ_FUZZ=ON -DZEVIQ_SANITIZE=address,undefined \
  -DZEVIQ_BUILD_CONSOLE=OFF -DZEVIQ_BUILD_TESTS=OFF -DZEVIQ_BUILD_BROWSER_TESTS=OFF \
  "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

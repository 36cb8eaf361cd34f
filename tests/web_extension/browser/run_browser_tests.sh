#!/usr/bin/env bash
# Installs playwright-core from the lock file into a folder of the build (once per lock
# file), then runs the demonstration clicks in headless Chromium.
# Usage: run_browser_tests.sh <node folder> <arguments of demo_clicks.mjs>...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
node_dir="$1"
shift
mkdir -p "$node_dir"
if ! cmp -s "$here/package-lock.json" "$node_dir/package-lock.json" ||
   [[ ! -d "$node_dir/node_modules/playwright-core" ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here/demo_clicks.mjs" "$node_dir/"
exec node "$node_dir/demo_clicks.mjs" "$@"

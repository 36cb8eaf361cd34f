#!/usr/bin/env bash
# Installs playwright-core from the lock file into a folder of the build (once per lock
# file), then runs a browser test script (the demonstration clicks unless told otherwise) in
# headless Chromium.
# Usage: run_browser_tests.sh <node folder> [--script <name>.mjs] <arguments of the script>...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
node_dir="$1"
shift
script=demo_clicks.mjs
if [[ "${1:-}" == --script ]]; then
  script="$2"
  shift 2
fi
mkdir -p "$node_dir"
# Browser tests may start at the same time: one installs while the others wait.
exec 9>"$node_dir/.install-lock"
flock 9
if ! cmp -s "$here/package-lock.json" "$node_dir/package-lock.json" ||
   [[ ! -d "$node_dir/node_modules/playwright-core" ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
flock -u 9
cp "$here/$script" "$node_dir/"
exec node "$node_dir/$script" "$@"

#!/usr/bin/env bash
# Installs playwright-core from the lock file into a folder of the build (once per lock
# file), then runs a browser test script (the demonstration clicks unless told otherwise) in
# headless Chromium from there, beside the module of launch options the scripts share.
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
# The script and the module of launch options it imports, each replaced in one step only when
# it changed, so that a test already running never reads one half written.
for file in "$script" chromium_launch.mjs; do
  if ! cmp -s "$here/$file" "$node_dir/$file"; then
    cp "$here/$file" "$node_dir/.$file.new"
    mv "$node_dir/.$file.new" "$node_dir/$file"
  fi
done
flock -u 9
exec node "$node_dir/$script" "$@"

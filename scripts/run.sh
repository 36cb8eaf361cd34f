#!/usr/bin/env bash
# Installs what the server needs, builds it, lays out the demonstration site in build/site
# and starts the server on it. Extra arguments go to nothing: the port is set by HttpPort.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" debian-packages.txt
"$root/scripts/build.sh"
site="$root/build/site"
mkdir -p "$site"
cp -r "$root/site/." "$site/"
cd "$site"
exec "$root/build/bin/ZeviqHttpSrvr" "$site/index.htm"

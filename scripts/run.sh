#!/usr/bin/env bash
# Installs what the server needs, builds it, lays out the demonstration site in build/site (the
# special pages, the pictures the build made there and the extension library) and starts the
# server with the extension library as its main page. The settings files are
# written in build/site. The port comes from "HttpPort.txt" in build/site (default 8080).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" debian-packages.txt
TARGETS="ZeviqHttpSrvr MorvenWebDev_App01 demo_pictures" "$root/scripts/build.sh"
site="$root/build/site"
mkdir -p "$site"
cp -r "$root/site/." "$site/"
cp "$root/build/bin/MorvenWebDev_App01.dll" "$site/"
# Without a display the console window runs on Qt's offscreen platform.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  export QT_QPA_PLATFORM=offscreen
  echo "No display found: the console window runs offscreen. Stop the server with Ctrl-C."
fi
cd "$site"
exec "$root/build/bin/ZeviqHttpSrvr" "$site/MorvenWebDev_App01.dll"

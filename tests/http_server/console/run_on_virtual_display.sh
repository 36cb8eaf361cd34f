#!/usr/bin/env bash
# Runs a console test program on a virtual X display of its own, with Qt's X11 platform and no
# window manager, so a window has no frame and its whole size is its own. Xvfb picks a free
# display and reports it once it accepts clients, so runs in parallel never share one.
# Usage: run_on_virtual_display.sh PROGRAM [ARGUMENT...]
set -uo pipefail
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
xvfb_pid=$XVFB_PID
if ! read -r -t 120 display <&"${XVFB[0]}" || [[ -z "$display" ]]; then
  echo "Xvfb did not start" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
DISPLAY=":$display" CONSOLE_TEST_PLATFORM=xcb "$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status

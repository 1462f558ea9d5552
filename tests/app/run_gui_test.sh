#!/usr/bin/env bash
# Runs the GUI test program under Wine when there is an X display to show
# the program on; reports the test skipped (77) when there is none.
# Wine now and then fails to load its display driver at start-up
# ("nodrv_CreateWindow"); that run says nothing about the program, so it is
# run once more.
set -u
if [ -z "${DISPLAY:-}" ]; then
  echo "app_gui_test: skipped, no X display (set DISPLAY, e.g. to an Xvfb server)"
  exit 77
fi
# Wine's diagnostics channel is where that failure is reported.
export WINEDEBUG="${WINEDEBUG:--all},err+winediag"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" 2>&1 | tee "$log" | grep -v 'FS volume label and serial are not available'
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || ! grep -q nodrv_CreateWindow "$log"; then
    exit "$status"
  fi
  echo "app_gui_test: Wine could not load its display driver; running again (attempt $attempt)"
done
exit "$status"

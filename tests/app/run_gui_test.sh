#!/usr/bin/env bash
# Runs the GUI test program under Wine when there is an X display to show
# the program on; reports the test skipped (77) when there is none.
set -u
if [ -z "${DISPLAY:-}" ]; then
  echo "app_gui_test: skipped, no X display (set DISPLAY, e.g. to an Xvfb server)"
  exit 77
fi
exec "$@"

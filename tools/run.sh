#!/usr/bin/env bash
# Starts the vlkconv dialog; without a display, says so instead of failing obscurely.
set -euo pipefail
build=${1:-build}
if [ -x "$build/bin/vlkconv" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "vlkconv: no display (DISPLAY is not set); start it from a desktop session, or use build/bin/vlk2csv" >&2
    exit 1
  fi
  exec "$build/bin/vlkconv"
fi
echo "vlkconv: $build/bin/vlkconv was not built" >&2
exit 1

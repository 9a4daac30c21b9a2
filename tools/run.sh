#!/usr/bin/env bash
# Starts the vlkconv dialog. Without a display the dialog cannot open: say so in
# one line, then show the same conversion with vlk2csv on a sample recording.
set -euo pipefail
build=${1:-build}
bin=$build/bin
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$bin/vlkconv"
fi
echo "vlkconv: no display (DISPLAY is not set), so the dialog cannot open; here is vlk2csv on a sample recording instead." >&2
demo=$build/demo
mkdir -p "$demo"
"$bin/vlkgen" --bins 16 --sweeps 50 "$demo/sample.vlk"
echo "\$ $bin/vlk2csv $demo/sample.vlk"
"$bin/vlk2csv" "$demo/sample.vlk" 2>&1 | tr -d '\r'
echo
echo "The CSV is in $(cd "$demo" && pwd)/sample.csv; its first lines:"
head -n 3 "$demo/sample.csv" | cut -c 1-100 | tr -d '\r'

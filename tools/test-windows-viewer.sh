#!/usr/bin/env bash
# Runs the Windows viewer vlkview.exe of a cross build under Wine on a virtual
# X display of its own, as a person would with the keyboard: vlkview.exe FILE
# shows the recording (a noisy floor, carriers and one that switches on and
# off) in a window titled "vlkview - NAME"; Home and + change the view; the plot
# must then show more than one colour in a screenshot; Home, Ctrl+A, Ctrl+E and
# Return three times (the export dialog, the Save dialog's proposal, the
# message) write smoke.csv, which must be vlk2csv's plain table of the
# recording; Ctrl+Q ends the program with status 0. The screenshot is left in BUILD_DIR/viewer-smoke/ to look at.
# Usage: tools/test-windows-viewer.sh BUILD_DIR   (after tools/test-windows.sh has built it)
set -euo pipefail
build=$(cd "${1:?usage: tools/test-windows-viewer.sh BUILD_DIR}" && pwd)
exe=$build/bin/vlkview.exe
out=$build/viewer-smoke
files=$out/files
tag=test-windows-viewer
app_log=$out/vlkview.log
# shellcheck source=tools/windows-display.sh
. "$(dirname "$0")/windows-display.sh"

[ -f "$exe" ] || fail "$exe is missing: build the target vlkview first"
[ -x "$build/host/bin/vlkgen" ] || fail "$build/host/bin/vlkgen is missing: build the target vlk-host-tools first"
command -v convert >/dev/null 2>&1 || fail "convert (ImageMagick) is missing (tools/install-deps.sh windows installs it)"

rm -rf "$out"
mkdir -p "$files"
start_display_and_wine

"$build/host/bin/vlkgen" --sweeps 3000 --bins 512 "$files/smoke.vlk"

start=$SECONDS
(cd "$files" && exec wine "$exe" "$(windows_path "$files/smoke.vlk")") >"$app_log" 2>&1 &
app_pid=$!
wait_until window_count_is "vlkview - smoke.vlk" 1 || fail "no window titled \"vlkview - smoke.vlk\" appeared"
main=$(windows_named "vlkview - smoke.vlk")
say "the viewer is up with the recording after $((SECONDS - start)) s"

keys_to "$main" Home plus
sleep 2  # (the zoomed view read and painted, for the picture only)
import -window root "$out/viewer.png"
# The middle of the window lies on the plot, whatever the layout.
eval "$(xdotool getwindowgeometry --shell "$main")"
crop="$((WIDTH / 3))x$((HEIGHT / 4))+$((X + WIDTH / 4))+$((Y + HEIGHT * 3 / 8))"
colours=$(convert "$out/viewer.png" -crop "$crop" +repage -format '%k' info:)
[ "$colours" -gt 8 ] || fail "the plot shows $colours colours after Home and + (see $out/viewer.png)"
say "after Home and + the plot shows $colours colours"

# The whole recording as the plain table, by the keyboard alone.
keys_to "$main" Home ctrl+a ctrl+e
wait_until window_count_is "CSVに書き出し" 1 || fail "Ctrl+E showed no export dialog"
sleep 1
import -window root "$out/export-dialog.png"
keys_to "$(windows_named "CSVに書き出し")" Return
wait_until window_count_is "CSVに書き出し" 0 || fail "Return did not take the export dialog's values"
sleep 2  # the Save dialog, with the focus on its name
import -window root "$out/save-dialog.png"
xdotool key Return
csv_written() { [ -s "$files/smoke.csv" ] && window_count_is vlkview 1; }
wait_until csv_written || fail "Return in the Save dialog wrote no smoke.csv (see $out/save-dialog.png)"
keys_to "$(windows_named vlkview)" Return
"$build/host/bin/vlk2csv" -q "$files/smoke.vlk" -o "$out/expected.csv"
cmp -s "$files/smoke.csv" "$out/expected.csv" || fail "smoke.csv is not vlk2csv's table of smoke.vlk"
say "Ctrl+A, Ctrl+E, Return, Return wrote smoke.csv as vlk2csv writes it"
keys_to "$main" ctrl+q
wait_until eval '! kill -0 "$app_pid"' || fail "Ctrl+Q did not end vlkview"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "vlkview ended with status $status"
say "Ctrl+Q ended vlkview with status 0; the run took $((SECONDS - start)) s; the screenshot is $out/viewer.png"

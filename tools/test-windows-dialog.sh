#!/usr/bin/env bash
# Drives the Windows dialog vlkconv.exe of a cross build under Wine on a
# virtual X display of its own, by keyboard only, as a person would: Browse
# chooses a recording in the Open dialog, VLK⇒CSV converts it (the CSV must be
# the Linux vlk2csv's, byte for byte), and again into a new file named in the
# Save dialog; F1 shows the help; a long run shows the progress window and Esc
# there stops it; a recording of an unknown version brings an alert and writes
# nothing; Esc ends the program with status 0. Screenshots of the dialog, the
# help, the progress window and the alert are left in BUILD_DIR/dialog-smoke/
# to look at. Last, vlkconv.exe FILE starts with FILE and converts it.
# Usage: tools/test-windows-dialog.sh BUILD_DIR   (after tools/test-windows.sh has built it)
set -euo pipefail
build=$(cd "${1:?usage: tools/test-windows-dialog.sh BUILD_DIR}" && pwd)
exe=$build/bin/vlkconv.exe
out=$build/dialog-smoke
files=$out/files
tag=test-windows-dialog
app_log=$out/vlkconv.log
# shellcheck source=tools/windows-display.sh
. "$(dirname "$0")/windows-display.sh"

[ -f "$exe" ] || fail "$exe is missing: build the target vlkconv first"
for program in vlkgen vlk2csv; do
  [ -x "$build/host/bin/$program" ] || fail "$build/host/bin/$program is missing: build the target vlk-host-tools first"
done

rm -rf "$out"
mkdir -p "$files"
start_display_and_wine

# A recording, what the Linux vlk2csv makes of it, and a copy of an unknown version.
"$build/host/bin/vlkgen" --sweeps 200 --bins 256 "$files/good.vlk"
"$build/host/bin/vlk2csv" -q "$files/good.vlk" -o "$files/expected.csv"
cp "$files/good.vlk" "$files/bad.vlk"
printf '\x04' | dd of="$files/bad.vlk" bs=1 seek=3 conv=notrunc status=none
# A recording of 16 GiB of zero sweeps that takes no room (a sparse file): its
# conversion outlasts the progress window's delay on any machine.
head -c 34 "$files/good.vlk" >"$files/long.vlk"
truncate -s 16G "$files/long.vlk"

# Browse (focused in the main window $1) → the Open dialog → the path $2 typed and Return.
choose_in_open_dialog() {
  keys_to "$1" space
  wait_until window_count_is Open 1 || fail "Browse did not open the Open dialog"
  local open
  open=$(windows_named Open | head -1)
  xdotool windowfocus --sync "$open" type --delay 20 "$(windows_path "$2")"
  keys_to "$open" Return
  wait_until window_count_is Open 0 || fail "the Open dialog did not take $(windows_path "$2")"
}

# The dialog's other window titled vlkconv (a message box over it, which may
# be two X windows), once it is shown.
second_window() {
  wait_until window_count_above vlkconv 1 || fail "$1 did not appear"
  windows_named vlkconv | grep -vx "$main" | head -1
}

start=$SECONDS
(cd "$files" && exec wine "$exe") >"$out/vlkconv.log" 2>&1 &
app_pid=$!
wait_until window_count_is vlkconv 1 || fail "no window titled vlkconv appeared"
main=$(windows_named vlkconv)
say "the dialog is up after $((SECONDS - start)) s"

# Tab order from the first control (終了): the input field, the input's Browse.
keys_to "$main" Tab Tab
choose_in_open_dialog "$main" "$files/good.vlk"
# From the input's Browse: the output field, the output's Browse, VLK⇒CSV.
keys_to "$main" Tab Tab Tab space
wait_until cmp "$files/expected.csv" "$files/good.csv" ||
  fail "good.csv is not the CSV the Linux vlk2csv writes (or was never written)"
say "Browse → Open → VLK⇒CSV wrote the same CSV as the Linux vlk2csv"

# The output's Browse (before VLK⇒CSV, which has the focus): a new file named
# in the Save dialog is the next output.
keys_to "$main" shift+Tab space
wait_until window_count_is "Save As" 1 || fail "Browse did not open the Save dialog"
save=$(windows_named "Save As" | head -1)
xdotool windowfocus --sync "$save" type --delay 20 "$(windows_path "$files/chosen.csv")"
keys_to "$save" Return
wait_until window_count_is "Save As" 0 || fail "the Save dialog did not take a new file"
keys_to "$main" Tab space
wait_until cmp "$files/expected.csv" "$files/chosen.csv" ||
  fail "chosen.csv, named in the Save dialog, is not the CSV the Linux vlk2csv writes (or was never written)"
say "Browse → Save → a new file, and VLK⇒CSV wrote the same CSV into it"
sleep 1  # (the log's last line painted, for the picture only)
import -window "$main" "$out/main-dialog.png"

keys_to "$main" F1
help=$(second_window "the help (F1)")
import -window "$help" "$out/help.png"
keys_to "$help" Return
wait_until window_count_is vlkconv 1 || fail "Return did not close the help"

# A long run into NUL (typed over the proposal): the progress window shows,
# Esc there stops the run, and the dialog takes keys again afterwards.
keys_to "$main" shift+Tab shift+Tab shift+Tab
choose_in_open_dialog "$main" "$files/long.vlk"
keys_to "$main" Tab
xdotool type --delay 20 NUL
keys_to "$main" Tab Tab space
# Its CSV passes a spreadsheet's sheet: the question comes first, and Return (はい) goes on.
question=$(second_window "the question before a large CSV")
import -window "$question" "$out/question.png"
keys_to "$question" Return
wait_until eval '! windows_named vlkconv | grep -qx "$question"' || fail "Return did not answer the question"
progress=$(second_window "the progress window of a long run")
sleep 1  # (its figures painted, for the picture only)
import -window "$progress" "$out/progress.png"
keys_to "$progress" Escape
wait_until window_count_is vlkconv 1 || fail "Esc did not stop the long run"
say "a long run showed the progress window, and Esc stopped it"

# VLK⇒CSV has the focus again: back to the input's Browse.
keys_to "$main" shift+Tab shift+Tab shift+Tab
choose_in_open_dialog "$main" "$files/bad.vlk"
keys_to "$main" Tab Tab Tab space
alert=$(second_window "the alert about the unknown version")
import -window "$alert" "$out/alert.png"
keys_to "$alert" Return
wait_until window_count_is vlkconv 1 || fail "Return did not close the alert"
[ ! -e "$files/bad.csv" ] || fail "a CSV was written for the recording of an unknown version"
cmp -s "$files/expected.csv" "$files/good.csv" || fail "good.csv changed after the failed conversion"
say "the unknown version gave an alert and no CSV"

keys_to "$main" Escape
wait_until eval '! kill -0 "$app_pid"' || fail "Esc did not end vlkconv"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "vlkconv ended with status $status"
say "Esc ended vlkconv with status 0; the dialog run took $((SECONDS - start)) s"

# Open with: vlkconv.exe FILE starts with FILE and its proposal filled in.
rm -f "$files/good.csv"
(cd "$files" && exec wine "$exe" "$(windows_path "$files/good.vlk")") >"$out/vlkconv-open-with.log" 2>&1 &
app_pid=$!
wait_until window_count_is vlkconv 1 || fail "vlkconv.exe FILE showed no window titled vlkconv"
main=$(windows_named vlkconv)
# From 終了: the input field, its Browse, the output field, its Browse, VLK⇒CSV.
keys_to "$main" Tab Tab Tab Tab Tab space
wait_until cmp "$files/expected.csv" "$files/good.csv" ||
  fail "vlkconv.exe FILE did not convert FILE into the proposed CSV"
keys_to "$main" Escape
wait_until eval '! kill -0 "$app_pid"' || fail "Esc did not end vlkconv.exe FILE"
wait "$app_pid" || fail "vlkconv.exe FILE ended with status $?"
app_pid=
say "vlkconv.exe FILE started with FILE and its proposal, and converted it"
say "screenshots in $out: main-dialog.png help.png question.png progress.png alert.png"

#!/usr/bin/env bash
# Runs the setup of a cross build (dist/vlkconv-setup-x64.exe, target
# windows-dist) under Wine in a fresh prefix of its own, with a screen of 144
# dpi: a silent install for the current user into a folder that already holds
# a file of the user's; the files, the Start menu entries and the registry keys
# are there; the .vlk type's open command on a recording shows its program's
# window; the "CSVに変換" verb's command converts a recording into the CSV of
# the Linux vlk2csv, byte for byte; over that running vlkconv a silent setup
# ends with status 2 and changes nothing, and the setup with its windows says
# so and installs after vlkconv is closed and Retry pressed; a long run shows
# the progress window; the setup run again replaces the installation; the
# silent uninstall leaves none of our files or keys but the user's files, and
# running it again breaks nothing. A folder holding a file of one of our names
# that the setup did not put there (a README.txt, another program's
# uninstall.exe, a vlkgen.exe) is refused with status 2 and left as it was, on
# the folder page too; another program's .vlk type keeps its default, we are
# added beside it and taken away again, and a README.txt the user changed
# after installing stays. Then for all users (Wine runs programs elevated),
# with a recording opened by the shell itself. Screenshots at 144 dpi are left
# in BUILD_DIR/setup-smoke/. HOME is a folder of the test's own: Wine links the
# prefix's Documents and Desktop to it.
# Usage: tools/test-windows-setup.sh BUILD_DIR   (after tools/test-windows.sh has built it)
set -euo pipefail
build=$(cd "${1:?usage: tools/test-windows-setup.sh BUILD_DIR}" && pwd)
out=$build/setup-smoke
files=$out/files
tag=test-windows-setup
app_log=$out/programs.log
# A prefix of its own, made afresh, with a screen of 144 dpi.
wine_prefix=$build/wine-setup
screen_dpi=144
# shellcheck source=tools/windows-display.sh
. "$(dirname "$0")/windows-display.sh"

dist=$(sed -n 's/^VLK_DIST_DIR:PATH=//p' "$build/CMakeCache.txt")
setup=$dist/vlkconv-setup-x64.exe
stage=$build/package/vlkconv-windows-x64
[ -f "$setup" ] && [ -d "$stage" ] || fail "$setup is missing: build the target windows-dist first"
for program in vlkgen vlk2csv; do
  [ -x "$build/host/bin/$program" ] || fail "$build/host/bin/$program is missing: build the target vlk-host-tools first"
done

rm -rf "$out" "$wine_prefix"
mkdir -p "$files" "$out/home"
export HOME=$out/home
start_display_and_wine
setup_start=$SECONDS

# A recording and what the Linux vlk2csv makes of it; a long one (16 GiB of
# zero sweeps, sparse) for the progress window.
"$build/host/bin/vlkgen" --sweeps 200 --bins 256 "$files/good.vlk"
"$build/host/bin/vlk2csv" -q "$files/good.vlk" -o "$files/expected.csv"
head -c 34 "$files/good.vlk" >"$files/long.vlk"
truncate -s 16G "$files/long.vlk"

# A value of the registry as the prefix's file $1 (user.reg or system.reg)
# holds it, once Wine has written it: key $2 (under HKCU or HKLM), name $3
# ("@" for the default), with \\ and \" undone; other characters stay escaped
# (\x30b9). Nothing when the value is not there.
reg_value() {
  KEY="[${2//\\/\\\\}]" NAME=$3 awk '
    BEGIN { key = ENVIRON["KEY"]; name = ENVIRON["NAME"] }
    index($0, key " ") == 1 || $0 == key { inside = 1; next }
    /^\[/ { inside = 0 }
    inside {
      prefix = name == "@" ? "@=" : "\"" name "\"="
      if (index($0, prefix) == 1) { print substr($0, length(prefix) + 1); exit }
    }' "$WINEPREFIX/$1" | sed -e 's/^"//' -e 's/"$//' -e 's/\\"/"/g' -e 's/\\\\/\\/g'
}
# The names of the values of key $2 in the prefix's file $1, one a line ("@" for the default).
reg_names() {
  KEY="[${2//\\/\\\\}]" awk '
    BEGIN { key = ENVIRON["KEY"] }
    index($0, key " ") == 1 || $0 == key { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && /^@=/ { print "@" }
    inside && /^"/ { name = substr($0, 2); sub(/"=.*/, "", name); print name }' "$WINEPREFIX/$1"
}
# The keys and values of ours anywhere in the prefix's registry, one a line.
our_keys() { grep -h -i -e 'vlkconv' -e 'vlkview' -e '^\[Software\\\\Classes\\\\\.vlk' "$WINEPREFIX"/*.reg || true; }
# Every file under drive C: but Wine's own changing ones, one a line.
c_files() { (cd "$WINEPREFIX/drive_c" && find . -not -path './windows/*' -not -path '*/Temp/*' | sort); }
# The Linux path of a Windows path on drive C:.
linux_path() { local p=${1#[Cc]:\\}; printf '%s/drive_c/%s' "$WINEPREFIX" "${p//\\//}"; }

# Runs the Windows command line $1 (a program in quotes, then arguments in
# quotes), with %1 as the Windows path of $2, in the background; sets app_pid.
run_command_line() {
  local line=${1//%1/$(windows_path "$2")} args=()
  eval "args=($(printf '%s' "$line" | sed 's/\\/\\\\/g'))"
  (cd "$files" && exec wine "${args[@]}") >>"$out/programs.log" 2>&1 &
  app_pid=$!
}
# Waits for the program started last to end with status 0.
program_ended() {
  wait_until eval '! kill -0 "$app_pid"' || fail "$1 did not end"
  wait "$app_pid" || fail "$1 ended with status $?"
  app_pid=
}

# The programs of the package, the README, the uninstaller and its list, one a line, sorted.
expected_files=$( (cd "$stage" && ls; echo uninstall.exe; echo uninstall.ini) | sort)

# install MODE_OPTIONS... : runs the setup silently and waits for Wine to write the registry.
install() {
  local status=0
  wine "$setup" /S "$@" >>"$out/setup.log" 2>&1 || status=$?
  wineserver -w
  return "$status"
}
# uninstall FOLDER: the quiet uninstall command of Apps & features (the
# uninstaller goes on in a copy of itself, so waits for Wine to end).
uninstall() {
  local hive=$1 quiet status=0
  quiet=$(reg_value "$hive" 'Software\Microsoft\Windows\CurrentVersion\Uninstall\vlkconv' QuietUninstallString)
  [ -n "$quiet" ] || fail "no QuietUninstallString in the $hive"
  eval "args=($(printf '%s' "$quiet" | sed 's/\\/\\\\/g'))"
  wine "${args[@]}" >>"$out/setup.log" 2>&1 || status=$?
  wineserver -w
  [ "$status" -eq 0 ] || fail "the uninstaller ended with status $status"
}

before_files=$(c_files)
[ -z "$(our_keys)" ] || fail "the fresh prefix already has keys of ours"

# --- For the current user, into a folder that holds a file of the user's.
user_profile=$(cd "$WINEPREFIX/drive_c/users" && ls -d */AppData/Local | grep -v '^Public/' | head -1)
folder=$WINEPREFIX/drive_c/users/$user_profile/Programs/vlkconv
mkdir -p "$folder"
echo "the user's own notes" >"$folder/notes.txt"
install /CurrentUser || fail "the silent setup for the current user ended with status $?"
instdir=$(reg_value user.reg 'Software\Microsoft\Windows\CurrentVersion\Uninstall\vlkconv' InstallLocation)
[ "$(linux_path "$instdir")" = "$folder" ] || fail "installed into '$instdir', not %LOCALAPPDATA%\\Programs\\vlkconv"
[ "$( (cd "$folder" && ls) | grep -vx notes.txt | sort)" = "$expected_files" ] ||
  fail "the folder holds $(cd "$folder" && ls | tr '\n' ' '), not $(echo $expected_files) and notes.txt"
cmp -s "$folder/vlkconv.exe" "$stage/vlkconv.exe" || fail "the installed vlkconv.exe is not the package's"
menu=$(dirname "$(dirname "$folder")")/../Roaming/Microsoft/Windows/Start\ Menu/Programs
viewer=
[ -f "$stage/vlkview.exe" ] && viewer=1
for program in vlkconv ${viewer:+vlkview}; do
  [ -f "$menu/$program.lnk" ] || fail "no Start menu entry $program.lnk"
done

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\vlkconv'
declare -A want=(
  [DisplayName]=vlkconv [DisplayVersion]=1.0.0.1 [Publisher]="vlkconv project"
  [DisplayIcon]="$instdir\\vlkconv.exe,0" [UninstallString]="\"$instdir\\uninstall.exe\""
  [QuietUninstallString]="\"$instdir\\uninstall.exe\" /S")
for name in "${!want[@]}"; do
  got=$(reg_value user.reg "$uninstall_key" "$name")
  [ "$got" = "${want[$name]}" ] || fail "Apps & features: $name is '$got', not '${want[$name]}'"
done
reg_value user.reg "$uninstall_key" EstimatedSize | grep -q '^dword:0000[0-9a-f]\{4\}$' ||
  fail "Apps & features: no EstimatedSize"
classes='Software\Classes'
opener=vlkconv.exe
[ -n "$viewer" ] && opener=vlkview.exe
declare -A want_type=(
  [".vlk|@"]=vlkconv.Recording
  ["vlkconv.Recording\\DefaultIcon|@"]="$instdir\\$opener,0"
  ["vlkconv.Recording\\shell\\open\\command|@"]="\"$instdir\\$opener\" \"%1\""
  ["vlkconv.Recording\\shell\\convert|@"]='CSV\x306b\x5909\x63db'
  ["vlkconv.Recording\\shell\\convert\\command|@"]="\"$instdir\\vlkconv.exe\" \"%1\"")
for entry in "${!want_type[@]}"; do
  got=$(reg_value user.reg "$classes\\${entry%|*}" "${entry#*|}")
  [ "$got" = "${want_type[$entry]}" ] || fail "the .vlk type: ${entry%|*} is '$got', not '${want_type[$entry]}'"
done
say "the silent setup installed for the current user: files, Start menu, Apps & features, the .vlk type"

# The type's open command on a recording: its program's window appears. (Wine's
# shell sees only the machine's types, so the shell itself opens one below.)
if [ -n "$viewer" ]; then title="vlkview - opened.vlk"; else title=vlkconv; fi
# open_recording TEXT: the window titled $title shows, is pictured and closed.
open_recording() {
  wait_until window_count_is "$title" 1 || fail "$1 showed no window titled '$title'"
  local opened
  opened=$(windows_named "$title")
  sleep 1  # (painted, for the picture only)
  import -window "$opened" "$out/opened-144dpi.png"
  if [ -n "$viewer" ]; then keys_to "$opened" ctrl+q; else keys_to "$opened" Escape; fi
  program_ended "the program of $1"
  wineserver -w
}
cp "$files/good.vlk" "$files/opened.vlk"
run_command_line "$(reg_value user.reg "$classes\\vlkconv.Recording\\shell\\open\\command" @)" "$files/opened.vlk"
open_recording "the .vlk type's open command"
say "the .vlk type's open command started ${opener%.exe} with the recording"

# The verb "CSVに変換": vlkconv with the recording, whose proposal VLK⇒CSV converts.
convert=$(reg_value user.reg "$classes\\vlkconv.Recording\\shell\\convert\\command" @)
run_command_line "$convert" "$files/good.vlk"
wait_until window_count_is vlkconv 1 || fail "the verb's command showed no window titled vlkconv"
main=$(windows_named vlkconv)
import -window "$main" "$out/vlkconv-144dpi.png"

# From 終了: the input field, its Browse, the output field, its Browse, VLK⇒CSV.
keys_to "$main" Tab Tab Tab Tab Tab space
wait_until cmp "$files/expected.csv" "$files/good.csv" ||
  fail "the verb's command did not convert the recording into the Linux vlk2csv's CSV"
say "the verb CSVに変換 converted the recording byte for byte"

# A silent setup while vlkconv runs: status 2, and the installation as it was.
# (Wine's server lives on with vlkconv: the registry is not waited for.)
status=0
wine "$setup" /S /CurrentUser >>"$out/setup.log" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "the silent setup over a running vlkconv ended with status $status, not 2"
cmp -s "$folder/vlkconv.exe" "$stage/vlkconv.exe" && [ -f "$folder/uninstall.exe" ] ||
  fail "the setup over a running vlkconv changed the installation"
say "a silent setup over a running vlkconv ended with status 2 and changed nothing"

# The setup with its windows: Install on the folder page, then it says that
# vlkconv runs; vlkconv ended, Retry installs.
# (The pages' titles end in a subcaption, which the Japanese texts leave blank.)
version=$(reg_value user.reg "$uninstall_key" DisplayVersion)
caption="vlkconv ${version//./[.]} セットアップ.*"
(cd "$files" && exec wine "$setup" /CurrentUser) >>"$out/setup.log" 2>&1 &
setup_pid=$!
wait_until window_count_is "$caption" 1 || fail "the setup showed no window titled '$caption'"
page=$(windows_named "$caption")
keys_to "$page" Return
wait_until window_count_above "$caption" 1 || fail "the setup did not say that vlkconv runs"
ask=$(windows_named "$caption" | grep -vx "$page" | head -1)
sleep 0.5  # (painted, for the picture only)
import -window "$ask" "$out/setup-in-use-144dpi.png"
# vlkconv ended, by its process (under Wine the keys sent to it while the question is up do not reach it).
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
keys_to "$ask" Return
wait_until window_count_is "$caption" 1 || fail "Retry did not close the setup's question"
# The last page: 閉じる (Return, pressed until the setup has ended) ends it.
setup_closed() { keys_to "$page" Return || true; ! kill -0 "$setup_pid"; }
wait_until setup_closed || fail "the setup did not end"
wait "$setup_pid" || fail "the setup after Retry ended with status $?"
wineserver -w
cmp -s "$folder/vlkconv.exe" "$stage/vlkconv.exe" || fail "the setup after Retry did not install vlkconv.exe"
say "the setup said that vlkconv runs, and installed once it was closed"

# The progress window at 144 dpi: a long run into NUL (typed over the proposal), stopped by Esc.
run_command_line "$convert" "$files/long.vlk"
wait_until window_count_is vlkconv 1 || fail "the verb's command showed no window titled vlkconv"
main=$(windows_named vlkconv)
keys_to "$main" Tab Tab Tab
xdotool type --delay 20 NUL
keys_to "$main" Tab Tab space
wait_until window_count_above vlkconv 1 || fail "the long run showed no progress window"
progress=$(windows_named vlkconv | grep -vx "$main" | head -1)
sleep 1  # (its figures painted, for the picture only)
import -window "$progress" "$out/progress-144dpi.png"
keys_to "$progress" Escape
wait_until window_count_is vlkconv 1 || fail "Esc did not stop the long run"
keys_to "$main" Escape
program_ended "vlkconv of the long run"

# The setup again: the earlier installation is replaced; a CSV of the user's stays.
cp "$files/expected.csv" "$folder/mine.csv"
install /CurrentUser || fail "the setup run a second time ended with status $?"
[ "$( (cd "$folder" && ls) | grep -vx -e notes.txt -e mine.csv | sort)" = "$expected_files" ] &&
  cmp -s "$folder/mine.csv" "$files/expected.csv" && [ -f "$folder/notes.txt" ] ||
  fail "the second setup left $(cd "$folder" && ls | tr '\n' ' ')"
say "the setup run a second time replaced the installation and kept the user's files"

# The quiet uninstall; then an uninstaller run a second time (a copy, as the first removed itself).
cp "$folder/uninstall.exe" "$out/uninstall-again.exe"
uninstall user.reg
[ "$( (cd "$folder" && ls) | sort)" = "$(printf '%s\n' mine.csv notes.txt)" ] ||
  fail "after the uninstall the folder holds $(cd "$folder" && ls | tr '\n' ' ')"
status=0
wine "$out/uninstall-again.exe" /S "_?=$instdir" >>"$out/setup.log" 2>&1 || status=$?
wineserver -w
[ "$status" -eq 0 ] || fail "the uninstaller run a second time ended with status $status"
[ "$( (cd "$folder" && ls) | sort)" = "$(printf '%s\n' mine.csv notes.txt)" ] ||
  fail "the second uninstall changed the folder"
[ -z "$(our_keys)" ] || fail "keys of ours are left after the uninstall: $(our_keys | head -5)"
rm -r "$folder"
rmdir "$(dirname "$folder")"  # (made above for the user's file)
[ "$(c_files)" = "$before_files" ] ||
  fail "files are left after the uninstall: $(diff <(echo "$before_files") <(c_files) | grep '^[<>]' | head -5)"
say "the silent uninstall removed our files and keys and kept the user's; a second run broke nothing"

# --- Files and types of others.
# A folder holding a file of one of our names that the setup did not put there:
# refused, with status 2, and nothing changed, neither there nor in the registry.
others=$WINEPREFIX/drive_c/others
for name in README.txt uninstall.exe vlkgen.exe; do
  dir=$others/${name%.*}
  mkdir -p "$dir"
  echo "another program's $name" >"$dir/$name"
  status=0
  install /CurrentUser "/D=C:\\others\\${name%.*}" || status=$?
  [ "$status" -eq 2 ] || fail "the setup into a folder holding another $name ended with status $status, not 2"
  [ "$(cd "$dir" && ls)" = "$name" ] && [ "$(cat "$dir/$name")" = "another program's $name" ] ||
    fail "the setup into a folder holding another $name changed it: $(cd "$dir" && ls | tr '\n' ' ')"
  [ -z "$(our_keys)" ] || fail "the refused setup into a folder holding another $name wrote keys: $(our_keys | head -3)"
done
say "a folder holding another README.txt, uninstall.exe or vlkgen.exe was refused (status 2) and left as it was"

# The same on the folder page: Install there says why and stays on the page; Cancel then ends the setup.
(cd "$files" && exec wine "$setup" /CurrentUser '/D=C:\others\vlkgen') >>"$out/setup.log" 2>&1 &
setup_pid=$!
wait_until window_count_is "$caption" 1 || fail "the setup showed no window titled '$caption'"
page=$(windows_named "$caption")
keys_to "$page" Return
wait_until window_count_above "$caption" 1 || fail "the folder page did not say that the folder holds another vlkgen.exe"
ask=$(windows_named "$caption" | grep -vx "$page" | head -1)
sleep 0.5  # (painted, for the picture only)
import -window "$ask" "$out/setup-foreign-file-144dpi.png"
keys_to "$ask" Return
wait_until window_count_is "$caption" 1 || fail "OK did not close the folder page's message"
keys_to "$page" Escape
wait_until window_count_above "$caption" 1 || fail "Esc did not ask whether to cancel the setup"
ask=$(windows_named "$caption" | grep -vx "$page" | head -1)
keys_to "$ask" Return
wait_until eval '! kill -0 "$setup_pid"' || fail "the setup did not end after Cancel"
wait "$setup_pid" 2>/dev/null || true
wineserver -w
[ "$(cd "$others/vlkgen" && ls)" = vlkgen.exe ] && [ "$(cat "$others/vlkgen/vlkgen.exe")" = "another program's vlkgen.exe" ] ||
  fail "the folder page changed the folder holding another vlkgen.exe"
[ -z "$(our_keys)" ] || fail "the setup cancelled on the folder page wrote keys: $(our_keys | head -3)"
say "the folder page said that the folder holds another vlkgen.exe and stayed; nothing changed"

# Another program's .vlk type: its default stays, ours is offered beside it and
# taken away again by the uninstall; a README.txt the user changed since stays.
wine reg add 'HKCU\Software\Classes\.vlk' /ve /d Other.Recording /f >>"$out/setup.log" 2>&1
wine reg add 'HKCU\Software\Classes\Other.Recording' /ve /d "Another program's recording" /f >>"$out/setup.log" 2>&1
wineserver -w
install /CurrentUser '/D=C:\others\type' || fail "the setup beside another program's .vlk type ended with status $?"
[ "$(reg_value user.reg "$classes\\.vlk" @)" = Other.Recording ] ||
  fail "the setup took the .vlk type's default from another program: '$(reg_value user.reg "$classes\\.vlk" @)'"
reg_names user.reg "$classes\\.vlk\\OpenWithProgids" | grep -qx vlkconv.Recording ||
  fail "the setup did not add vlkconv.Recording to the .vlk type's OpenWithProgids"
[ -f "$others/type/vlkconv.exe" ] || fail "the setup beside another program's .vlk type installed no vlkconv.exe"
printf 'my own notes\r\n' >"$others/type/README.txt"
uninstall user.reg
[ "$(cd "$others/type" && ls)" = README.txt ] && [ "$(cat "$others/type/README.txt")" = $'my own notes\r' ] ||
  fail "after the uninstall the folder holds $(cd "$others/type" && ls | tr '\n' ' '), not the user's README.txt alone"
[ "$(reg_value user.reg "$classes\\.vlk" @)" = Other.Recording ] ||
  fail "the uninstall did not leave the .vlk type's default to the other program"
[ -z "$(reg_names user.reg "$classes\\.vlk\\OpenWithProgids" | grep -x vlkconv.Recording)" ] ||
  fail "the uninstall left vlkconv.Recording in the .vlk type's OpenWithProgids"
[ -z "$(grep -i -e 'vlkconv' -e 'vlkview' "$WINEPREFIX"/*.reg)" ] ||
  fail "keys of ours are left after the uninstall beside another program's type: $(grep -i vlkconv "$WINEPREFIX"/*.reg | head -3)"
say "another program's .vlk type kept its default; ours was offered beside it and taken away; the user's README.txt stayed"
wine reg delete 'HKCU\Software\Classes\.vlk' /f >>"$out/setup.log" 2>&1
wine reg delete 'HKCU\Software\Classes\Other.Recording' /f >>"$out/setup.log" 2>&1
wineserver -w
rm -r "$others"
[ -z "$(our_keys)" ] || fail "the .vlk type of the other program was not removed: $(our_keys | head -3)"

# --- For all users (Wine runs programs elevated): Program Files and HKLM, then nothing left.
install || fail "the silent setup for all users ended with status $?"
instdir=$(reg_value system.reg 'Software\Microsoft\Windows\CurrentVersion\Uninstall\vlkconv' InstallLocation)
[ -f "$(linux_path "$instdir")/vlkconv.exe" ] && [ "${instdir%\\vlkconv}" != "$instdir" ] ||
  fail "the setup for all users installed into '$instdir'"
[ "$(reg_value system.reg "$classes\\vlkconv.Recording\\shell\\convert\\command" @)" = "\"$instdir\\vlkconv.exe\" \"%1\"" ] ||
  fail "the setup for all users did not register the .vlk type for the machine"
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/vlkconv.lnk" ] ||
  fail "the setup for all users made no Start menu entry for all users"
(cd "$files" && exec wine start /wait /unix "$files/opened.vlk") >>"$out/programs.log" 2>&1 &
app_pid=$!
open_recording "the shell opening a .vlk file"
say "the shell opened a .vlk file with ${opener%.exe}"
uninstall system.reg
[ -z "$(our_keys)" ] || fail "keys of ours are left after the uninstall for all users: $(our_keys | head -5)"
[ "$(c_files)" = "$before_files" ] ||
  fail "files are left after the uninstall for all users: $(diff <(echo "$before_files") <(c_files) | grep '^[<>]' | head -5)"
say "for all users: installed into $instdir and uninstalled without a trace"
say "the setup's checks took $((SECONDS - setup_start)) s; screenshots at 144 dpi in $out"

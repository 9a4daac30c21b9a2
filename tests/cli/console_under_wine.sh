#!/usr/bin/env bash
# vlk2csv.exe on a console, under Wine: a pseudo-terminal stands in for the
# console window, so that Wine's console delivers a typed Ctrl-C as Windows
# does. The run shows the Japanese log texts and the progress line there,
# stops on Ctrl-C with the message and status 130, and leaves a correct
# beginning of the CSV; waiting for a recording typed on the console, Ctrl-C
# ends the wait and no output is left; --info shows a Japanese name as it is.
# Exits 77 (skipped) where no pseudo-terminal can be had.
# Usage: console_under_wine.sh LINUX_BIN WINDOWS_BIN WINE_RUN WORK_DIR
set -uo pipefail
linux=$1 windows=$2 wine_run=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
if ! script -qec true /dev/null </dev/null >/dev/null 2>&1; then
  echo "no pseudo-terminal here: skipped"
  exit 77
fi
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

mib=$((1024 * 1024))
mkfifo in.vlk keys
# Starts the program $2 (vlk2csv.exe when it is -) with the arguments after
# $2 on a console whose screen is kept in the file $1. script(1) runs it on a new pseudo-terminal and passes
# its own standard input on as typed keys: they come from the FIFO keys, held
# open on descriptor 3 until the run ends; -e returns the program's exit
# status. (timeout is a guard against a hang, not a timing.)
start_on_console() {
  local screen=$1 program=$2 args="" arg
  shift 2
  [ "$program" != - ] || program=$windows/vlk2csv.exe
  for arg in "$@"; do args+=" \"$arg\""; done
  exec 3<>keys
  timeout 600 script -qefc "\"$wine_run\" \"$program\"$args" "$screen" <&3 >/dev/null &
  console=$!
}
# Waits for the run on the console to end; its exit status in $status.
wait_on_console() {
  wait $console
  status=$?
  exec 3>&-
}

start_on_console console.txt - in.vlk -o out.csv

# The recording streams in through the FIFO, so the run is surely under way:
# 4 MiB, a pause that makes it long enough for a progress line, 8 MiB more,
# then Ctrl-C while the input keeps coming until the run lets it go.
"$linux/vlkgen" --bins 1024 --sweeps 1000000 - 2>/dev/null | {
  head -c $((4 * mib))
  sleep 1.5
  head -c $((8 * mib))
  printf '\003' >&3
  cat
} >in.vlk 2>/dev/null
wait_on_console

[ "$status" -eq 130 ] || fail "exit status $status, not 130"
grep -q "vlk2csv: out.csv: interrupted, the output is incomplete" console.txt ||
  fail "no interruption message on the console"
grep -q "変換を始まります。" console.txt || fail "the Japanese log texts are not shown on the console"
grep -q "MiB/s" console.txt || fail "no progress line on the console"

# What was written is a beginning of the CSV of the same stream, ending at a line end.
"$linux/vlkgen" --bins 1024 --sweeps 30000 - | "$linux/vlk2csv" -q - -o full.csv
size=$(stat -c %s out.csv 2>/dev/null || echo 0)
[ "$size" -gt $((12 * mib)) ] || fail "only $size bytes of CSV"
[ "$size" -lt "$(stat -c %s full.csv)" ] || fail "the run did not stop early"
cmp -s -n "$size" out.csv full.csv || fail "the CSV written is not a beginning of the right one"
[ "$(tail -c 2 out.csv | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the CSV does not end at a line end"

# Reading the recording from the console itself, which sends nothing: Ctrl-C
# ends that wait; nothing was written and no output file is left behind.
start_on_console typed.txt - - -o typed.csv
sleep 3  # lets it reach the read; Ctrl-C typed before would stop it all the same
printf '\003' >&3
wait_on_console
[ "$status" -eq 130 ] || fail "waiting on the console: exit status $status, not 130"
grep -q "vlk2csv: -: interrupted before its header was read; nothing was written" typed.txt ||
  fail "waiting on the console: no interruption message"
[ ! -e typed.csv ] || fail "waiting on the console: an output was left behind"

# Pipes between Windows programs (stalled_pipe.exe holds the other end): one
# that sends nothing and one nobody reads. Ctrl-C ends the read, and the write
# of the thread that writes behind the formatting, with the message and status
# of Linux.
"$linux/vlkgen" --bins 1024 --sweeps 2000 big.vlk
start_on_console stalled-in.txt "$windows/stalled_pipe.exe" input vlk2csv.exe - -o stalled.csv
sleep 3
printf '\003' >&3
wait_on_console
[ "$status" -eq 130 ] || fail "reading a stalled pipe: exit status $status, not 130"
grep -q "vlk2csv: -: interrupted before its header was read; nothing was written" stalled-in.txt ||
  fail "reading a stalled pipe: no interruption message"
[ ! -e stalled.csv ] || fail "reading a stalled pipe: an output was left behind"
start_on_console stalled-out.txt "$windows/stalled_pipe.exe" output vlk2csv.exe -q big.vlk -o -
sleep 3
printf '\003' >&3
wait_on_console
[ "$status" -eq 130 ] || fail "writing into a stalled pipe: exit status $status, not 130"
grep -q "vlk2csv: -: interrupted, the output is incomplete" stalled-out.txt || fail "writing into a stalled pipe: no interruption message"

# --info prints on standard output: a name in Japanese shows as it is.
"$linux/vlkgen" --bins 4 --sweeps 3 記録.vlk
script -qefc "\"$wine_run\" \"$windows/vlk2csv.exe\" --info 記録.vlk" info.txt </dev/null >/dev/null ||
  fail "--info on the console failed"
grep -q "file: 記録.vlk" info.txt || fail "the name in --info is not shown as it is"
grep -q "lastRecordCut: no" info.txt || fail "--info is not shown whole"

if [ "$failures" -ne 0 ]; then
  tr -d '\r' <info.txt | tail -n 15
  echo "--- the consoles of the stalled pipes:"
  tr -d '\r' <stalled-in.txt | tail -n 5
  tr -d '\r' <stalled-out.txt | tail -n 5
  echo "--- the console waiting for input:"
  tr -d '\r' <typed.txt | tail -n 5
  echo "--- the console:"
  tr -d '\r' <console.txt | tail -n 20
  exit 1
fi
rm -f out.csv full.csv big.vlk
echo "Ctrl-C on a Wine console: stopped with status 130 after $size bytes of correct CSV"

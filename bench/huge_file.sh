#!/usr/bin/env bash
# Huge files: converts a recording whose CSV exceeds 4 GiB, streamed through
# pipes so that nothing large lands on disk, and checks that every line arrived
# (sweeps + 1, the heading) and that vlk2csv's peak memory is the same as for a
# small recording. A 32-bit size, offset or counter anywhere would show here.
# Usage: bench/huge_file.sh [BUILD_DIR]     (HUGE_MIB: CSV size to exceed, default 4608)
set -euo pipefail
build=${1:-build}
bin=$build/bin
bins=${HUGE_BINS:-1024}
target_mib=${HUGE_MIB:-4608}
# Peak memory may differ by allocator noise, never by the size of the data.
slack_kib=${HUGE_SLACK_KIB:-1024}
for tool in vlkgen vlk2csv; do
  [ -x "$bin/$tool" ] || { echo "huge_file: $bin/$tool is missing; run make first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "huge_file: /usr/bin/time is missing (package time)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Converts `sweeps` sweeps from vlkgen to vlk2csv to wc through pipes; prints
# "lines bytes peak_kib seconds".
convert() {
  local sweeps=$1 t0 t1
  t0=$(date +%s.%N)
  "$bin/vlkgen" --bins "$bins" --sweeps "$sweeps" --seed 5 - |
    /usr/bin/time -f '%M' -o "$tmp/peak" "$bin/vlk2csv" -q - -o - |
    wc -lc >"$tmp/count"
  t1=$(date +%s.%N)
  read -r lines bytes <"$tmp/count"
  echo "$lines $bytes $(tail -n 1 "$tmp/peak") $(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.1f", b-a}')"
}

small_sweeps=2000
read -r small_lines small_bytes small_peak _ < <(convert "$small_sweeps")
# Enough sweeps for the CSV to pass the target with a margin of 5 %.
per_sweep=$(( (small_bytes + small_sweeps - 1) / small_sweeps ))
sweeps=$(( target_mib * 1024 * 1024 / per_sweep * 105 / 100 ))
echo "huge_file: $bins bins x $sweeps sweeps, about $(( sweeps * (bins + 8) / 1024 / 1024 )) MiB of recording through a pipe"
read -r lines bytes peak seconds < <(convert "$sweeps")

status=0
printf 'huge_file: small  %10d sweeps %14d bytes of CSV %8d lines  peak %6d KiB\n' \
  "$small_sweeps" "$small_bytes" "$small_lines" "$small_peak"
printf 'huge_file: huge   %10d sweeps %14d bytes of CSV %8d lines  peak %6d KiB  (%s s)\n' \
  "$sweeps" "$bytes" "$lines" "$peak" "$seconds"
if [ "$small_lines" -ne $((small_sweeps + 1)) ]; then
  echo "huge_file: the small CSV has $small_lines lines, not $((small_sweeps + 1))" >&2; status=1
fi
if [ "$bytes" -le $((4 * 1024 * 1024 * 1024)) ]; then
  echo "huge_file: the CSV is not above 4 GiB, so it proves nothing; raise HUGE_MIB" >&2; status=1
fi
if [ "$lines" -ne $((sweeps + 1)) ]; then
  echo "huge_file: the huge CSV has $lines lines, not $((sweeps + 1))" >&2; status=1
fi
if [ "$peak" -gt $((small_peak + slack_kib)) ]; then
  echo "huge_file: peak memory grew with the file: $peak KiB against $small_peak KiB" >&2; status=1
fi
[ $status -eq 0 ] && echo "huge_file: OK, lines complete and memory flat beyond 4 GiB"
exit $status

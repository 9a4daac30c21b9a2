#!/usr/bin/env bash
# Whole-conversion benchmark: CSV throughput of vlk2csv against a plain copy of
# the same CSV (the disk's write limit), and the peak memory for two sizes; the
# same for the waterfall images of vlk2png.
# Usage: tools/bench.sh [BUILD_DIR]      (make bench)
set -euo pipefail
build=${1:-build}
bin=$build/bin
work=${BENCH_DIR:-$build/bench-data}
bins=${BENCH_BINS:-1024}
sweeps=${BENCH_SWEEPS:-100000}
runs=${BENCH_RUNS:-5}
mkdir -p "$work"

for tool in vlkgen vlk2csv; do
  [ -x "$bin/$tool" ] || { echo "bench: $bin/$tool is missing; run make first" >&2; exit 1; }
done

seconds() { date +%s.%N; }
# Best wall time of $runs runs (the copy's time swings by a fifth from run to run) of a command; the output file is removed first each time.
best_of() {
  local out=$1; shift
  local best=""
  for _ in $(seq "$runs"); do
    rm -f "$out"
    sync
    local t0 t1
    t0=$(seconds)
    "$@"
    t1=$(seconds)
    best=$(awk -v a="$best" -v b="$(awk -v x="$t0" -v y="$t1" 'BEGIN{print y-x}')" \
      'BEGIN{ if (a=="" || b<a) print b; else print a }')
  done
  echo "$best"
}
peak_kib() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }

big=$work/big.vlk
small=$work/small.vlk
"$bin/vlkgen" --bins "$bins" --sweeps "$sweeps" --seed 1 "$big"
"$bin/vlkgen" --bins "$bins" --sweeps $((sweeps / 10)) --seed 2 "$small"

csv=$work/big.csv
copy=$work/copy.csv
"$bin/vlk2csv" -q "$big" -o "$csv"   # warm-up; also the file cat copies
csv_bytes=$(stat -c %s "$csv")
vlk_bytes=$(stat -c %s "$big")

convert_s=$(best_of "$csv" "$bin/vlk2csv" -q "$big" -o "$csv")
cat_s=$(best_of "$copy" sh -c "cat '$csv' > '$copy'")
rm -f "$copy"

peak_big=$(peak_kib "$bin/vlk2csv" -q "$big" -o /dev/null)
peak_small=$(peak_kib "$bin/vlk2csv" -q "$small" -o /dev/null)

status=0
awk -v vb="$vlk_bytes" -v cb="$csv_bytes" -v c="$convert_s" -v k="$cat_s" \
    -v pb="$peak_big" -v ps="$peak_small" -v bins="$bins" -v sweeps="$sweeps" 'BEGIN {
  mb = 1000 * 1000
  printf "recording            %d bins x %d sweeps: %.1f MB in, %.1f MB of CSV out\n", bins, sweeps, vb / mb, cb / mb
  printf "vlk2csv              %.3f s   %.0f MB/s of CSV\n", c, cb / mb / c
  printf "cat copy of the CSV  %.3f s   %.0f MB/s\n", k, cb / mb / k
  printf "ratio                %.2f x the copy (target: at most 1.5%s)\n", c / k, (c / k > 1.5) ? "; missed in this run" : ""
  printf "peak memory          %.1f MB for %d sweeps, %.1f MB for %d sweeps (target: under 16 MB, equal)\n", pb / 1024, sweeps, ps / 1024, sweeps / 10
  if (pb >= 16 * 1024)    { print "bench: peak memory above 16 MB" > "/dev/stderr"; bad = 1 }
  exit bad
}' || status=1
rm -f "$csv"

# The table options: each against the plain conversion of the same recording
# (time per run, best of $runs; recording bytes per second), and each one's peak
# memory for the recording and one ten times shorter (flat: equal within 1 MiB).
first_khz=2400000
fmin=$(( first_khz * 1000 + 100000 ))     # all bins but the first: the table path, nearly all the text
plain_s=$(best_of "$csv" "$bin/vlk2csv" -q "$big" -o "$csv")
printf '%-34s %8s %10s %8s %12s %12s\n' "vlk2csv options" "seconds" "MB/s in" "x plain" "peak MB" "peak 1/10"
for spec in "--time iso" "--time sheet" "--fmin $fmin" "--from 2010-01-01T00:00:00Z" \
            "--fmin $fmin --to 2010-01-01T02:00:00Z --time iso" "--every 10" "--every 10 --reduce mean" \
            "--layout long" "--layout long --time iso"; do
  # shellcheck disable=SC2086  # the spec is a list of arguments
  option_s=$(best_of "$csv" "$bin/vlk2csv" -q $spec "$big" -o "$csv")
  # shellcheck disable=SC2086
  peak_o=$(peak_kib "$bin/vlk2csv" -q $spec "$big" -o /dev/null)
  # shellcheck disable=SC2086
  peak_os=$(peak_kib "$bin/vlk2csv" -q $spec "$small" -o /dev/null)
  awk -v spec="$spec" -v s="$option_s" -v p="$plain_s" -v vb="$vlk_bytes" -v pb="$peak_o" -v ps="$peak_os" 'BEGIN {
    note = ""
    if ((spec ~ /^--time/ || spec ~ /^--fmin/ || spec ~ /^--from/) && s > 2 * p) note = "  (target: at most 2 x plain; missed in this run)"
    printf "%-34s %8.3f %10.0f %8.2f %12.1f %12.1f%s\n", spec, s, vb / 1e6 / s, s / p, pb / 1024, ps / 1024, note
    if (pb > ps + 1024) { printf "bench: %s: peak memory grows with the recording (%d KiB against %d KiB)\n", spec, pb, ps > "/dev/stderr"; exit 1 }
  }' || status=1
done
rm -f "$csv"
split_dir=$work/split
rm -rf "$split_dir"
mkdir -p "$split_dir"
split_s=$(best_of "$split_dir/t-001.csv" "$bin/vlk2csv" -q --spreadsheet --layout long "$big" -o "$split_dir/t.csv")
printf '%-34s %8.3f s, %d files\n' "--spreadsheet --layout long" "$split_s" "$(find "$split_dir" -name 't-*.csv' | wc -l)"
peak_split=$(peak_kib "$bin/vlk2csv" -q --spreadsheet --layout long "$big" -o "$split_dir/t.csv")
peak_split_small=$(peak_kib "$bin/vlk2csv" -q --spreadsheet --layout long "$small" -o "$split_dir/s.csv")
printf '%-34s peak %.1f MB, %.1f MB for 1/10\n' "--spreadsheet --layout long" "$(awk -v k="$peak_split" 'BEGIN{print k/1024}')" \
  "$(awk -v k="$peak_split_small" 'BEGIN{print k/1024}')"
if [ "$peak_split" -gt $((peak_split_small + 1024)) ]; then
  echo "bench: --spreadsheet: peak memory grows with the recording" >&2; status=1
fi
rm -rf "$split_dir"

# Waterfall images: vlk2png to a 1200x800 PNG against vlk2csv -o /dev/null on the
# same recording, in turns so both meet the same machine, then vlk2png's peak
# memory for the recording and for one ten times longer (through a pipe, where
# the length is not known in advance), with either reduction.
if [ -x "$bin/vlk2png" ]; then
  png=$work/big.png
  "$bin/vlk2png" -q "$big" -o "$png"   # warm-up
  png_s="" mean_s="" null_s=""
  lesser() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="" || b<a) print b; else print a }'; }
  for _ in $(seq "$runs"); do
    png_s=$(lesser "$png_s" "$(runs=1 best_of "$png" "$bin/vlk2png" -q "$big" -o "$png" --size 1200x800)")
    null_s=$(lesser "$null_s" "$(runs=1 best_of "$work/nothing" "$bin/vlk2csv" -q "$big" -o /dev/null)")
    mean_s=$(lesser "$mean_s" "$(runs=1 best_of "$png" "$bin/vlk2png" -q --reduce mean "$big" -o "$png")")
  done
  peak_png=$(peak_kib "$bin/vlk2png" -q "$big" -o "$png")
  png_bytes=$(stat -c %s "$png")
  peak_png_mean=$(peak_kib "$bin/vlk2png" -q --reduce mean "$big" -o "$png")
  pipe_peak() {
    "$bin/vlkgen" --bins "$bins" --sweeps $((sweeps * 10)) --seed 3 - |
      /usr/bin/time -f '%M' -o "$work/peak" "$bin/vlk2png" -q "$@" - -o "$png"
    tail -n 1 "$work/peak"
  }
  peak_long=$(pipe_peak)
  peak_long_mean=$(pipe_peak --reduce mean)
  rm -f "$png" "$work/peak"
  awk -v vb="$vlk_bytes" -v p="$png_s" -v q="$mean_s" -v n="$null_s" -v pb="$png_bytes" -v sweeps="$sweeps" \
      -v m1="$peak_png" -v m2="$peak_png_mean" -v m3="$peak_long" -v m4="$peak_long_mean" 'BEGIN {
    mb = 1000 * 1000
    printf "vlk2png              %.3f s   %.0f MB/s of recording, %.2f MB of PNG\n", p, vb / mb / p, pb / mb
    printf "vlk2png --reduce mean %.3f s  %.0f MB/s of recording\n", q, vb / mb / q
    printf "vlk2csv -o /dev/null %.3f s   %.0f MB/s of recording\n", n, vb / mb / n
    printf "ratio                %.2f x vlk2csv (target: at most 1%s)\n", p / n, (p > n) ? "; missed in this run" : ""
    printf "vlk2png peak memory  %.1f MB (max), %.1f MB (mean) for %d sweeps; %.1f MB (max), %.1f MB (mean) for %d through a pipe (target: under 32 MB)\n", \
      m1 / 1024, m2 / 1024, sweeps, m3 / 1024, m4 / 1024, sweeps * 10
    if (m1 >= 32 * 1024 || m2 >= 32 * 1024 || m3 >= 32 * 1024 || m4 >= 32 * 1024) {
      print "bench: vlk2png peak memory at or above 32 MB" > "/dev/stderr"; bad = 1
    }
    exit bad
  }' || status=1
fi

if [ -x "$build/bin/conversion_bench" ]; then
  "$build/bin/conversion_bench" --benchmark_min_time=0.2
fi
if [ -f bench/huge_file.sh ]; then
  bash bench/huge_file.sh "$build"
fi
exit $status

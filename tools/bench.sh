#!/usr/bin/env bash
# Whole-conversion benchmark (make bench). Prints one table: each case, its best
# time of BENCH_RUNS rounds, its ratio to the floor it is measured against, the
# target that ratio has, and the program's peak memory. Every round runs every
# case once, in turn, so that floor and case meet the same machine.
#
# Floors: writing the finished CSV from memory into a file of the same file
# system with `dd bs=1M` and with `cat` (copy_file_range), the same into a
# pipe read by `cat >/dev/null`, and `vlk2csv -o /dev/null`; --sync against
# the same run without it (every round syncs before each case, so only the
# synced run waits for the disk, in its own time). The table options
# are measured per byte of CSV against the plain conversion; many small files
# per file against one recording of the same bytes.
# Usage: tools/bench.sh [BUILD_DIR]   (BENCH_RUNS, BENCH_BINS, BENCH_SWEEPS,
# BENCH_DIR; BENCH_MICRO=1 adds the micro-benchmarks, BENCH_HUGE=0 skips the 4 GiB check)
set -euo pipefail
build=${1:-build}
bin=$build/bin
work=${BENCH_DIR:-$build/bench-data}
bins=${BENCH_BINS:-1024}
sweeps=${BENCH_SWEEPS:-100000}
runs=${BENCH_RUNS:-5}
files=1000       # the many small recordings, 100 sweeps each
mkdir -p "$work"
for tool in vlkgen vlk2csv vlk2png; do
  [ -x "$bin/$tool" ] || { echo "bench: $bin/$tool is missing; run make first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (package time)" >&2; exit 1; }

big=$work/big.vlk
small=$work/small.vlk
csv=$work/big.csv
out=$work/out.csv
many=$work/many
"$bin/vlkgen" --bins "$bins" --sweeps "$sweeps" --seed 1 "$big"
"$bin/vlkgen" --bins "$bins" --sweeps $((sweeps / 10)) --seed 2 "$small"
# The long layout writes about 6.6 times the plain CSV: a recording of 15 % of
# the sweeps gives it about as many bytes, so both meet the same page cache.
long=$work/long.vlk
"$bin/vlkgen" --bins "$bins" --sweeps $((sweeps * 15 / 100)) --seed 1 "$long"
# Ten times the sweeps (1 GB at the defaults): a picture's own cost, the same for
# any length, is spread over a recording as long as users' own.
longer=$work/longer.vlk
"$bin/vlkgen" --bins "$bins" --sweeps $((sweeps * 10)) --seed 4 "$longer"
"$bin/vlk2csv" -q "$big" -o "$csv"   # the CSV the floors copy; also a warm-up
rm -rf "$many" && mkdir -p "$many"
for i in $(seq -w 1 "$files"); do "$bin/vlkgen" --bins "$bins" --sweeps 100 --seed "$((10#$i))" "$many/r$i.vlk"; done
many_inputs=("$many"/r*.vlk)
many_outputs=("${many_inputs[@]/%.vlk/.csv}")

first_khz=2400000
band="--fmin $(( first_khz * 1000 + 100000 ))"   # all bins but the first
dialog=$bin/dialog_bench
[ -x "$dialog" ] || dialog=""

# Each case: a name, the command line (run by bash; $out is removed before each
# run), the floor it is measured against, the target of its ratio, and the
# program whose peak memory is shown (arguments to /usr/bin/time, or "-").
names=() commands=() floors=() targets=() peaks=()
add() { names+=("$1"); commands+=("$2"); floors+=("$3"); targets+=("$4"); peaks+=("$5"); }
add "dd bs=1M of the CSV into a file" "dd if='$csv' of='$out' bs=1M status=none" "" "" "-"
add "cat of the CSV into a file" "cat '$csv' > '$out'" "" "" "-"
add "vlk2csv into a file" "'$bin/vlk2csv' -q '$big' -o '$out'" "dd bs=1M of the CSV into a file" "1.10" \
  "$bin/vlk2csv -q $big -o $out"
add "  the same, against cat" "=vlk2csv into a file" "cat of the CSV into a file" "1.00" "-"
# --sync waits until the disk holds the CSV: its cost is the disk's, shown and not held to a target.
add "vlk2csv --sync into a file" "'$bin/vlk2csv' -q --sync '$big' -o '$out'" "vlk2csv into a file" "" "-"
add "dd bs=1M of the CSV into a pipe" "dd if='$csv' bs=1M status=none | cat > /dev/null" "" "" "-"
add "cat of the CSV into a pipe" "cat '$csv' | cat > /dev/null" "" "" "-"
add "vlk2csv into a pipe" "'$bin/vlk2csv' -q '$big' -o - | cat > /dev/null" "dd bs=1M of the CSV into a pipe" "1.10" \
  "$bin/vlk2csv -q $big -o /dev/null"
add "  the same, against cat" "=vlk2csv into a pipe" "cat of the CSV into a pipe" "1.00" "-"
if [ -n "$dialog" ]; then
  # The dialog syncs its CSV before it says success, as vlk2csv --sync does.
  add "vlkconv's run (offscreen)" "(timed by itself)" \
    "vlk2csv --sync into a file" "1.05" "$dialog $big $out"
fi
for spec in "--time iso" "$band"; do
  add "vlk2csv $spec" "'$bin/vlk2csv' -q $spec '$big' -o '$out'" "vlk2csv into a file" "1.25/B" \
    "$bin/vlk2csv -q $spec $big -o /dev/null"
done
add "vlk2csv --layout long (15 % of the sweeps)" "'$bin/vlk2csv' -q --layout long '$long' -o '$out'" \
  "vlk2csv into a file" "1.25/B" "$bin/vlk2csv -q --layout long $long -o /dev/null"
# Groups of ten write a tenth of the lines: measured per byte of recording.
add "vlk2csv --every 10" "'$bin/vlk2csv' -q --every 10 '$big' -o '$out'" "vlk2csv into a file" "1.25" \
  "$bin/vlk2csv -q --every 10 $big -o /dev/null"
add "vlk2csv one recording of $files × 100 sweeps" "=vlk2csv into a file" "" "" "-"
add "vlk2csv -q over $files recordings" "rm -f ${many_outputs[*]}; '$bin/vlk2csv' -q ${many_inputs[*]}" \
  "vlk2csv one recording of $files × 100 sweeps" "1ms/file" "-"
add "vlk2csv -o /dev/null" "'$bin/vlk2csv' -q '$big' -o /dev/null" "" "" "$bin/vlk2csv -q $big -o /dev/null"
add "vlk2png --reduce max" "'$bin/vlk2png' -q --reduce max '$big' -o '$work/big.png'" "vlk2csv -o /dev/null" "0.50" \
  "$bin/vlk2png -q --reduce max $big -o $work/big.png"
add "vlk2png --reduce mean" "'$bin/vlk2png' -q --reduce mean '$big' -o '$work/big.png'" "vlk2csv -o /dev/null" "0.50" \
  "$bin/vlk2png -q --reduce mean $big -o $work/big.png"
add "vlk2png --reduce min" "'$bin/vlk2png' -q --reduce min '$big' -o '$work/big.png'" "vlk2csv -o /dev/null" "0.50" \
  "$bin/vlk2png -q --reduce min $big -o $work/big.png"
add "vlk2png --sync" "'$bin/vlk2png' -q --sync '$big' -o '$work/big.png'" "vlk2png --reduce max" "" "-"
ten="10 × the sweeps"
add "vlk2csv -o /dev/null, $ten" "'$bin/vlk2csv' -q '$longer' -o /dev/null" "" "" "-"
for reduce in max min mean; do
  add "vlk2png --reduce $reduce, $ten" "'$bin/vlk2png' -q --reduce $reduce '$longer' -o '$work/big.png'" \
    "vlk2csv -o /dev/null, $ten" "0.50" "$bin/vlk2png -q --reduce $reduce $longer -o $work/big.png"
done

# Workbooks on one core (the first this script may use): against libxlsxwriter
# in its constant-memory mode (bench/xlsxwriter_peer, built where
# libxlsxwriter-dev is installed) on the same 10,000 sweeps, and the
# 100,000 sweeps against ten times the peer's time for a tenth of them.
declare -A cells
core=$(taskset -pc $$ | awk -F': ' '{print $2}' | cut -d, -f1 | cut -d- -f1)
book=$work/book.xlsx
if [ -x "$bin/xlsxwriter_peer" ]; then
  add "libxlsxwriter constant memory, 1 core" "taskset -c $core '$bin/xlsxwriter_peer' '$small' '$book'" "" "" \
    "$bin/xlsxwriter_peer $small $book"
  cells[$((${#names[@]} - 1))]=$((bins * (sweeps / 10 + 1)))
  add "vlk2csv -o .xlsx, 1 core, the same sweeps" "taskset -c $core '$bin/vlk2csv' -q '$small' -o '$book'" \
    "libxlsxwriter constant memory, 1 core" "0.111" "$bin/vlk2csv -q $small -o $book"
  cells[$((${#names[@]} - 1))]=$((bins * (sweeps / 10 + 1)))
  add "vlk2csv -o .xlsx, 1 core" "taskset -c $core '$bin/vlk2csv' -q '$big' -o '$book'" \
    "libxlsxwriter constant memory, 1 core" "0.10/10x" "$bin/vlk2csv -q $big -o $book"
  cells[$((${#names[@]} - 1))]=$((bins * (sweeps + 1)))
else
  echo "bench: bench/xlsxwriter_peer is not built (libxlsxwriter-dev is missing): the workbook has no peer" >&2
  add "vlk2csv -o .xlsx, 1 core" "taskset -c $core '$bin/vlk2csv' -q '$big' -o '$book'" "" "" \
    "$bin/vlk2csv -q $big -o $book"
  cells[$((${#names[@]} - 1))]=$((bins * (sweeps + 1)))
fi

count=${#names[@]}
declare -A best bytes
index_of() { for k in "${!names[@]}"; do [ "${names[$k]}" = "$1" ] && { echo "$k"; return; }; done; echo -1; }
for round in $(seq "$runs"); do
  for k in $(seq 0 $((count - 1))); do
    cmd=${commands[$k]}
    [ "${cmd:0:1}" = "=" ] && continue   # shares another case's time
    rm -f "$out"
    sync
    # The floors copy from memory, and every case reads its recording from there.
    cat "$csv" "$big" "$long" "$longer" > /dev/null
    if [ "${names[$k]}" = "vlkconv's run (offscreen)" ]; then
      # It times its own run, without starting Qt, as vlk2csv's start is negligible.
      t=$(QT_QPA_PLATFORM=offscreen "$dialog" "$big" "$out" 2>/dev/null)
    else
      t0=$(date +%s.%N)
      bash -c "$cmd" 2>>"$work/bench.log"   # warnings (a CSV too long for a spreadsheet)
      t1=$(date +%s.%N)
      t=$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')
    fi
    best[$k]=$(awk -v a="${best[$k]:-}" -v b="$t" 'BEGIN{ if (a=="" || b<a) print b; else print a }')
    [ "$round" = 1 ] && [ -f "$out" ] && bytes[$k]=$(stat -c %s "$out")
  done
done
rm -f "$out" "$work/big.png" "$book" "${many_outputs[@]}"
for k in $(seq 0 $((count - 1))); do
  cmd=${commands[$k]}
  if [ "${cmd:0:1}" = "=" ]; then j=$(index_of "${cmd:1}"); best[$k]=${best[$j]}; bytes[$k]=${bytes[$j]:-}; fi
done

peak_of() {  # KiB of one run, or "-"
  [ "$1" = "-" ] && { echo "-"; return; }
  # shellcheck disable=SC2086  # the program and its arguments
  QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%M' $1 2>&1 >/dev/null | tail -n 1
}

csv_bytes=$(stat -c %s "$csv")
status=0
printf 'bench: %d bins x %d sweeps, %.1f MB of recording, %.1f MB of CSV; best of %d rounds; load %s\n' \
  "$bins" "$sweeps" "$(stat -c %s "$big" | awk '{print $1/1e6}')" "$(awk -v b="$csv_bytes" 'BEGIN{print b/1e6}')" \
  "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %8s %9s  %-40s %7s %9s %8s\n' "case" "seconds" "MB/s" "against" "ratio" "target" "peak MB"
for k in $(seq 0 $((count - 1))); do
  name=${names[$k]} floor=${floors[$k]} target=${targets[$k]}
  t=${best[$k]}
  size=${bytes[$k]:-$csv_bytes}
  ratio="" note=""
  if [ -n "$floor" ]; then
    j=$(index_of "$floor")
    ft=${best[$j]}
    case $target in
      */B)  # per byte of CSV, against the floor's bytes
        ratio=$(awk -v t="$t" -v s="$size" -v f="$ft" -v fs="${bytes[$j]:-$csv_bytes}" 'BEGIN{printf "%.2f", (t/s)/(f/fs)}') ;;
      */10x)  # against ten times the floor's time (ten times its table)
        ratio=$(awk -v t="$t" -v f="$ft" 'BEGIN{printf "%.3f", t/(10*f)}') ;;
      */file)
        ratio=$(awk -v t="$t" -v f="$ft" -v n="$files" 'BEGIN{printf "%.2fms", (t-f)/n*1000}') ;;
      0.1*)  # a tenth or so: one more digit
        ratio=$(awk -v t="$t" -v f="$ft" 'BEGIN{printf "%.3f", t/f}') ;;
      *)
        ratio=$(awk -v t="$t" -v f="$ft" 'BEGIN{printf "%.2f", t/f}') ;;
    esac
    if [ -n "$target" ]; then
      limit=${target%%[a-zA-Z/]*}
      if awk -v r="${ratio%ms}" -v l="$limit" 'BEGIN{exit !(r > l)}'; then note="  missed in this run"; fi
    fi
  fi
  peak=$(peak_of "${peaks[$k]}")
  [ "$peak" != "-" ] && peak=$(awk -v k="$peak" 'BEGIN{printf "%.1f", k/1024}')
  rate=$(awk -v s="$size" -v t="$t" 'BEGIN{printf "%.0f", s/1e6/t}')
  case $name in *"recordings"*|vlk2png*|*"$ten") rate="-" ;; esac
  [ -n "${cells[$k]:-}" ] && rate=$(awk -v c="${cells[$k]}" -v t="$t" 'BEGIN{printf "%.1fMc/s", c/1e6/t}')
  printf '%-44s %8.3f %9s  %-40s %7s %9s %8s%s\n' "$name" "$t" "$rate" "$floor" "$ratio" "${target:+<= }$target" \
    "$peak" "$note"
done
echo "targets: a ratio of time to the floor's; /B: per byte of CSV; ms/file: beyond converting the same bytes as one file;"
echo "  /10x: against ten times the floor's time; Mc/s: millions of cells per second"

# Peak memory stays flat: the same for the recording and one ten times shorter, and under 16 MB.
for spec in "" "--time iso" "--layout long" "$band" "--every 10" "--format xlsx"; do
  # shellcheck disable=SC2086
  p_big=$(/usr/bin/time -f '%M' "$bin/vlk2csv" -q $spec "$big" -o /dev/null 2>&1 >/dev/null | tail -n 1)
  # shellcheck disable=SC2086
  p_small=$(/usr/bin/time -f '%M' "$bin/vlk2csv" -q $spec "$small" -o /dev/null 2>&1 >/dev/null | tail -n 1)
  if [ "$p_big" -gt $((p_small + 1024)) ] || [ "$p_big" -ge $((16 * 1024)) ]; then
    echo "bench: vlk2csv ${spec:-plain}: peak memory $p_big KiB (ten times shorter: $p_small KiB); the target is flat and under 16 MB" >&2
    status=1
  fi
done
# A split table keeps its memory whatever the number of files it writes.
split_dir=$work/split
rm -rf "$split_dir" && mkdir -p "$split_dir"
p_split=$(/usr/bin/time -f '%M' "$bin/vlk2csv" -q --spreadsheet --layout long "$big" -o "$split_dir/t.csv" 2>&1 >/dev/null | tail -n 1)
p_split_small=$(/usr/bin/time -f '%M' "$bin/vlk2csv" -q --spreadsheet --layout long "$small" -o "$split_dir/s.csv" 2>&1 >/dev/null | tail -n 1)
rm -rf "$split_dir"
if [ "$p_split" -gt $((p_split_small + 1024)) ]; then
  echo "bench: --spreadsheet: peak memory grows with the recording ($p_split KiB against $p_split_small KiB)" >&2; status=1
fi
# vlk2png through a pipe, ten times as many sweeps: its memory does not grow with the recording.
for reduce in max mean; do
  "$bin/vlkgen" --bins "$bins" --sweeps $((sweeps * 10)) --seed 3 - |
    /usr/bin/time -f '%M' -o "$work/peak" "$bin/vlk2png" -q --reduce "$reduce" - -o "$work/long.png"
  if [ "$(tail -n 1 "$work/peak")" -ge $((32 * 1024)) ]; then
    echo "bench: vlk2png --reduce $reduce: peak memory at or above 32 MB for a long recording through a pipe" >&2
    status=1
  fi
done
rm -f "$work/peak" "$work/long.png"

# The readers of python/ and R/ (docs/readers.md), timed inside their interpreters.
if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
  /usr/bin/python3 "$(dirname "$0")/bench_readers.py" "$big" "$csv" "$longer" "$runs" || status=1
fi

if [ "${BENCH_MICRO:-0}" = 1 ] && [ -x "$build/bin/conversion_bench" ]; then
  "$build/bin/conversion_bench" --benchmark_min_time=0.2
fi
if [ "${BENCH_HUGE:-1}" = 1 ] && [ -f bench/huge_file.sh ]; then
  bash bench/huge_file.sh "$build" || status=1
fi
exit $status

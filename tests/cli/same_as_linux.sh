#!/usr/bin/env bash
# The Windows programs under Wine against the Linux ones built from the same
# sources: the same recordings from vlkgen, the same CSV, log and --info from
# vlk2csv, byte for byte (files, standard output and a pipe into standard
# input), the same workbooks, the same pixels from vlk2png, and the same alert and exit status for
# each input that cannot be converted.
# Usage: same_as_linux.sh LINUX_BIN WINDOWS_BIN WINE_RUN WORK_DIR
set -uo pipefail
linux=$1 windows=$2 wine_run=$3 work=$4
rm -rf "$work" && mkdir -p "$work/linux" "$work/windows" && cd "$work" && work=$(pwd) || exit 1
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Runs one program on both platforms in their own folders (the same relative
# names, so the texts that name files match) and compares every output.
# Usage: both NAME PROGRAM ARGS...   (INPUT=file feeds standard input)
both() {
  local name=$1 program=$2
  shift 2
  (cd linux && "$linux/$program" "$@" <"${INPUT:-/dev/null}" >"$name.out" 2>"$name.err"; echo $? >"$name.status")
  (cd windows && "$wine_run" "$windows/$program.exe" "$@" <"${INPUT:-/dev/null}" >"$name.out" 2>"$name.err"
   echo $? >"$name.status")
  for part in out err status; do
    cmp -s "linux/$name.$part" "windows/$name.$part" || fail "$name: standard ${part/out/output} differs" \
      "($(head -c 300 "linux/$name.$part" | tr -d '\r') | $(head -c 300 "windows/$name.$part" | tr -d '\r'))"
  done
}

same_file() {
  cmp -s "linux/$1" "windows/$1" || fail "$1 differs between Linux and Windows"
}

recordings=(
  "plain:--bins 1024 --sweeps 300"
  "no-bins:--bins 0 --sweeps 5"
  "cut-in-amplitudes:--bins 37 --sweeps 50 --cut 11"
  "cut-in-stamp:--bins 50 --sweeps 10 --cut 55"
  "wrapping:--bins 3 --sweeps 20 --amp-offset 2147483647 --amp-step 1 --start-khz 4294968"
  "odd-step:--bins 32 --sweeps 200 --seed 2 --amp-step 333 --amp-offset -100001"
  "header-only:--bins 16 --sweeps 0"
)
for entry in "${recordings[@]}"; do
  name=${entry%%:*}
  read -r -a options <<<"${entry#*:}"
  both "$name-gen" vlkgen "${options[@]}" "$name.vlk"
  same_file "$name.vlk"
  both "$name-convert" vlk2csv "$name.vlk"
  same_file "$name.csv"
  both "$name-stdout" vlk2csv -q "$name.vlk" -o -
  INPUT=$work/linux/$name.vlk both "$name-pipe" vlk2csv - -o -
  both "$name-info" vlk2csv --info "$name.vlk"
  # The workbook too, byte for byte (the same zlib on both); none where the table has no cells.
  both "$name-workbook" vlk2csv -q "$name.vlk" -o "$name.xlsx"
  [ -f "linux/$name.xlsx" ] && same_file "$name.xlsx"
done

# Pictures: the pixels decoded from each platform's PNG are the same (the
# compressed bytes may differ where the two builds' zlib do).
same_pixels() {
  local differ
  differ=$(compare -metric AE "linux/$1" "windows/$1" null: 2>&1) || true
  [ "$differ" = "0" ] || fail "$1: $differ pixels differ between Linux and Windows"
}
pictures=(
  "labels:plain.vlk"
  "mean:--reduce mean --colormap inferno odd-step.vlk"
  "blocks:--no-labels --size 300x200 --colormap gray cut-in-amplitudes.vlk"
  "fixed:--range -100:-20 --size 640x480 wrapping.vlk"
)
for entry in "${pictures[@]}"; do
  name=${entry%%:*}
  read -r -a options <<<"${entry#*:}"
  both "$name-png" vlk2png -q "${options[@]}" -o "$name.png"
  same_pixels "$name.png"
done

# Inputs that cannot be converted: the same alert, the same status, and the
# old output is kept.
for dir in linux windows; do
  "$linux/vlkgen" --bins 4 --sweeps 3 --version-field 4 "$dir/wrong.vlk"
  head -c 20 "$dir/plain.vlk" >"$dir/short.vlk"
  : >"$dir/empty.vlk"
  mkdir "$dir/folder.vlk" "$dir/folder.csv"
  cp "$dir/plain.csv" "$dir/x.csv"
  for old in wrong short empty; do printf 'precious\r\n' >"$dir/$old.csv"; done
done
both missing vlk2csv missing.vlk
both folder vlk2csv folder.vlk
both folder-output vlk2csv plain.vlk -o folder.csv
both wrong-version vlk2csv wrong.vlk
both short-header vlk2csv short.vlk
both empty vlk2csv empty.vlk
both same-file vlk2csv x.csv
both same-file-output vlk2csv plain.vlk -o ./plain.vlk
both batch vlk2csv -q plain.vlk missing.vlk no-bins.vlk
both png-wrong-version vlk2png wrong.vlk
both png-short-header vlk2png short.vlk
both png-folder-output vlk2png plain.vlk -o folder.csv
for old in wrong short empty x plain no-bins; do same_file "$old.csv"; done
same_file plain.vlk

if [ "$failures" -ne 0 ]; then
  echo "$failures difference(s) between the Linux and the Windows programs"
  exit 1
fi
echo "Linux and Windows programs agree byte for byte (${#recordings[@]} recordings, 12 refusals)" \
  "and pixel for pixel (${#pictures[@]} pictures)"

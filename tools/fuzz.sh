#!/usr/bin/env bash
# Fuzzes the conversion: builds the libFuzzer target with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs it for a while, seeded from the
# committed corpus. Any crash, sanitizer report or broken output check fails.
# Usage: tools/fuzz.sh [SECONDS]     (default 60; FUZZ_BUILD names the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
seeds=tests/reliability/corpus
regressions=tests/reliability/regressions

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (tools/install-deps.sh test installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVLK_SANITIZE=address,undefined,fuzzer-no-link -DVLK_FUZZ=ON \
  -DVLK_BUILD_UI=OFF -DVLK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_conversion

# New finds go to a working corpus in the build folder, never into the tree.
work=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
mkdir -p "$work" "$artifacts"
log=$build/fuzz.log
echo "fuzz: ${seconds} s, seeded from $seeds and $regressions (log: $log)"
# libFuzzer reports every new input; the log keeps that, the console gets the summary.
if ! "$build/bin/fuzz_conversion" -max_total_time="$seconds" -max_len=8192 -timeout=10 -len_control=10 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
     "$work" "$seeds" "$regressions" >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "fuzz: FAILED; the input is in $artifacts/. Replay it with" >&2
  echo "  $build/bin/fuzz_conversion $artifacts/<file>" >&2
  echo "and, once fixed, commit it to $regressions/ so CTest replays it." >&2
  exit 1
fi
grep -E '^(stat::|Done )' "$log" || tail -n 5 "$log"

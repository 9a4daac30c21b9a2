#!/usr/bin/env bash
# Builds the conversion library, vlk2csv and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own, and runs CTest there.
# Any sanitizer report ends its process with an error and so fails the run.
# Usage: tools/test-sanitized.sh [BUILD_DIR]     (default build-asan; CXX picks the compiler)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
jobs=${JOBS:-2}

# float-cast-overflow is undefined behaviour too, but only clang counts it in "undefined".
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVLK_SANITIZE=address,undefined,float-cast-overflow \
  -DVLK_BUILD_UI=OFF -DVLK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$jobs"

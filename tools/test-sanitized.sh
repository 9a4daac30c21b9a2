#!/usr/bin/env bash
# Builds the conversion library, vlk2csv and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own, and runs CTest there;
# then the conversion, app and reliability tests with ThreadSanitizer.
# Any sanitizer report ends its process with an error and so fails the run.
# Usage: tools/test-sanitized.sh [BUILD_DIR]     (default build-asan; TSAN_BUILD
# default build-tsan; CXX picks the compiler)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-asan}
jobs=${JOBS:-2}

# float-cast-overflow is undefined behaviour too, but only clang counts it in "undefined".
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVLK_SANITIZE=address,undefined,float-cast-overflow \
  -DVLK_BUILD_UI=OFF -DVLK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd "$build" && ctest --output-on-failure -j "$jobs")

# ThreadSanitizer on the tests that run the conversion, whose CSV is written
# behind the formatting on a thread of its own: a build folder of its own
# (TSAN_BUILD, default build-tsan), only the conversion, app and reliability
# tests, the stop signals of vlk2csv, which wake that thread too, the scans
# of a picture, which fold a long recording's parts on threads of their own,
# and the PNG encoder, which deflates a large image's parts the same way; the
# viewer's model, whose worker fills the peak cache beside the window's thread.
tsan=${TSAN_BUILD:-build-tsan}
cd "$root"
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLK_SANITIZE=thread \
  -DVLK_BUILD_UI=OFF -DVLK_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan" -j "$jobs" --target conversion_tests app_tests reliability_tests vlk_cli_tests render_tests view_model_tests vlk2csv vlkgen
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
for tests in conversion_tests app_tests reliability_tests; do
  echo "ThreadSanitizer: $tests"
  "$tsan/bin/$tests" --gtest_brief=1
done
echo "ThreadSanitizer: vlk2csv's stop signals"
"$tsan/bin/vlk_cli_tests" --gtest_brief=1 --gtest_filter='*Stop*:*Alarm*'
echo "ThreadSanitizer: the scans and the encoding of a picture"
"$tsan/bin/render_tests" --gtest_brief=1 --gtest_filter='ScanRecording.*:EncodePng.*'
echo "ThreadSanitizer: the viewer's worker and its peak cache"
"$tsan/bin/view_model_tests" --gtest_brief=1

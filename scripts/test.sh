#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the tests; then runs the
# JUCE-free tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the sample pool's threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test --parallel "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVELTO_WITH_JUCE=OFF -DVELTO_SANITIZE=ON -DVELTO_BENCH=OFF
cmake --build build/sanitize --parallel "$jobs"

# Only the engine and the threads' test program are built for this run.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELTO_WITH_JUCE=OFF -DVELTO_TSAN=ON -DVELTO_BENCH=OFF
cmake --build build/tsan --parallel "$jobs" --target kab_sample_thread_tests

status=0
echo "== tests"
ctest --test-dir build/test --output-on-failure --parallel "$jobs" || status=1
echo "== JUCE-free tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs" || status=1
echo "== sample pool threads under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/kab/kab_sample_thread_tests || status=1
exit $status

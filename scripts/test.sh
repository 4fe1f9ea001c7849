#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the tests; then runs the
# JUCE-free tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test --parallel "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVELTO_WITH_JUCE=OFF -DVELTO_SANITIZE=ON -DVELTO_BENCH=OFF
cmake --build build/sanitize --parallel "$jobs"

status=0
echo "== tests"
# Editor and window tests need an X display: the tests run on a private Xvfb
# server that xvfb-run starts and stops (the machine's display is not used).
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir build/test --output-on-failure --parallel "$jobs" || status=1
echo "== JUCE-free tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs" || status=1
exit $status

#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the tests; then runs the
# JUCE-free tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each fuzz target for a fixed number of runs from its seeds.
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
ctest --test-dir build/test --output-on-failure --parallel "$jobs" || status=1
echo "== JUCE-free tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs" || status=1
echo "== fuzz targets, fixed runs and seed"
export JOBS=$jobs
scripts/fuzz.sh --seed 1 --runs 30000 chunk_reader wave_reader || status=1
scripts/fuzz.sh --seed 1 --runs 5000 program_store || status=1
scripts/fuzz.sh --seed 1 --runs 300 process || status=1
exit $status

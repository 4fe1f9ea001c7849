#!/usr/bin/env bash
# Sets up a fresh machine, builds everything as users build it (scripts/build.sh,
# in build/release) and runs the tests there; then runs the JUCE-free tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the thread tests
# under ThreadSanitizer, and each fuzz target for a fixed number of runs from
# its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
jobs=$(nproc)

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVELTO_WITH_JUCE=OFF -DVELTO_SANITIZE=ON -DVELTO_BENCH=OFF
cmake --build build/sanitize --parallel "$jobs"

status=0
echo "== tests"
# Editor and window tests need an X display: the tests run on a private Xvfb
# server that xvfb-run starts and stops (the machine's display is not used).
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir build/release --output-on-failure --parallel "$jobs" --label-exclude 'ardour|jack' || status=1
# The plug-in in Ardour and the standalone application, each on a JACK dummy
# server of its own, one at a time: JACK's dummy driver drops clients that a
# loaded machine keeps waiting. The application opens its window on Xvfb.
echo "== on JACK: the plug-in in Ardour, the standalone application"
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir build/release --output-on-failure --label-regex 'ardour|jack' || status=1
echo "== JUCE-free tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs" || status=1
echo "== thread tests under ThreadSanitizer"
# Only the libraries and the thread test programs are built here.
tsan_tests=(tests/kab/kab_sample_thread_tests tests/velto_core/velto_core_thread_tests
            tests/velto_core/velto_editor_thread_tests tests/widgets/widget_thread_tests
            tests/au_adapter/au_adapter_tests)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_TSAN=ON -DVELTO_BENCH=OFF
cmake --build build/tsan --parallel "$jobs" --target "${tsan_tests[@]##*/}"
for test in "${tsan_tests[@]}"; do
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "build/tsan/$test" || status=1
done
echo "== fuzz targets, fixed runs and seed"
export JOBS=$jobs
scripts/fuzz.sh --seed 1 --runs 30000 chunk_reader wave_reader || status=1
scripts/fuzz.sh --seed 1 --runs 5000 program_store || status=1
scripts/fuzz.sh --seed 1 --runs 300 process || status=1
exit $status

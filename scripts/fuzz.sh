#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang in build/fuzz and runs each
# for a number of runs or for a time, starting from its committed seeds.
#
#   scripts/fuzz.sh [--runs N | --time SECONDS] [--seed S] [target...]
#
# Targets: chunk_reader program_store wave_reader process (default: all).
# Inputs a run finds interesting stay in build/fuzz/corpus/<target>, so a
# later timed run goes on from them; with --runs a run starts from the seeds
# alone, so it repeats exactly. An input that breaks a target is written to
# build/fuzz/findings/<target>/ and the script fails. JOBS sets the build's
# parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=""
seconds=""
seed=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --time) seconds="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(chunk_reader program_store wave_reader process)
if [ -z "$runs" ] && [ -z "$seconds" ]; then
  echo "fuzz.sh: give --runs N or --time SECONDS" >&2
  exit 2
fi

scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELTO_FUZZ=ON -DVELTO_BENCH=OFF > /dev/null
cmake --build build/fuzz --parallel "${JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${targets[@]}")

# Seeds of each target: its own, the inputs the readers once failed on, and
# for the reader the factory bank.
seeds_of() {
  case "$1" in
    chunk_reader) echo "fuzz/corpus/$1 tests/data/hostile Velto/data" ;;
    program_store) echo "fuzz/corpus/$1 tests/data/hostile" ;;
    *) echo "fuzz/corpus/$1" ;;
  esac
}

# The longest input each target mutates to: the process's inputs are lists of
# up to 64 six-byte commands; the readers take whole files.
max_len_of() {
  case "$1" in
    chunk_reader) echo 32768 ;;
    process) echo 384 ;;
    *) echo 4096 ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  findings="build/fuzz/findings/$target"
  log="build/fuzz/logs/$target.log"
  mkdir -p "$findings" "build/fuzz/logs"
  if [ -n "$runs" ]; then
    corpus=$(mktemp -d)
    limit=(-runs="$runs")
  else
    corpus="build/fuzz/corpus/$target"
    mkdir -p "$corpus"
    limit=(-max_total_time="$seconds")
  fi
  # shellcheck disable=SC2046
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "build/fuzz/fuzz/fuzz_$target" "${limit[@]}" -seed="$seed" -max_len="$(max_len_of "$target")" \
       -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/" \
       "$corpus" $(seeds_of "$target") > "$log" 2>&1; then
    echo "fuzz_$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz_$target: FINDING (log $log, input in $findings/)"
    tail -n 40 "$log"
    status=1
  fi
  [ -z "$runs" ] || rm -rf "$corpus"
done
exit $status

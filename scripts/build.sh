#!/usr/bin/env bash
# Sets up a fresh machine and builds every deliverable, the tests and the
# benchmarks in build/release: the configuration users build, and the one the
# tests run on (scripts/test.sh builds through this script).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --parallel "$(nproc)"

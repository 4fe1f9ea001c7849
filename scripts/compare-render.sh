#!/usr/bin/env bash
# Compares the plug-in's output of two builds over the render check's fixed
# script (bench/velto/RenderCheck.cpp), section by section: speed work must
# keep it bit-identical. Usage: scripts/compare-render.sh <build> <build>
# where each build folder holds bench/velto/velto_render_check.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <reference build folder> <build folder>" >&2
  exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for i in 1 2; do
  build=${!i}
  "$build/bench/velto/velto_render_check" > "$scratch/$i.txt"
done
if diff -u "$scratch/1.txt" "$scratch/2.txt"; then
  echo "identical: $(wc -l < "$scratch/1.txt") sections"
else
  echo "the output differs" >&2
  exit 1
fi

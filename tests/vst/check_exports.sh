#!/usr/bin/env bash
# Fails unless the plug-in's dynamic symbol table defines exactly its two
# entry points, VSTPluginMain and main.
set -euo pipefail
plugin=$1
exported=$(nm -D --defined-only "$plugin" | awk '{print $NF}' | LC_ALL=C sort | tr '\n' ' ')
if [ "$exported" != "VSTPluginMain main " ]; then
  echo "exported: $exported" >&2
  exit 1
fi

#!/usr/bin/env bash
# Draws the link targets of the programs and their libraries, as CMake sees
# them, into docs/targets.dot and (with Graphviz's dot) docs/targets.svg, the
# picture docs/architecture.md refers to. Tests, benchmarks, fuzz targets and
# outside libraries are left out. Run it after a change to the targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GRAPH_NAME "Vessa link targets")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS ".*_tests?$" "^fuzz_.*" "vessa_fuzz_inputs" ".*_bench$" "vessa_testing"
    "vessa_core_testing" "tables_internals" "take_screenshots" ".*_resources_.*" "vessa_warnings"
    "vessa_utility_c_test")
OPTIONS
cmake -S "$root" -B "$work" -G Ninja -DVESSA_BUILD_TESTS=OFF -DVESSA_BUILD_BENCH=OFF \
      --graphviz="$work/targets.dot" >/dev/null
cp "$work/targets.dot" "$root/docs/targets.dot"
if command -v dot >/dev/null; then
  dot -Tsvg "$root/docs/targets.dot" -o "$root/docs/targets.svg"
else
  echo "draw-targets: Graphviz's dot is not installed; docs/targets.svg left as it was" >&2
fi

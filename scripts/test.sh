#!/usr/bin/env bash
# Checks the format and the layers, then builds everything with warnings as
# errors and runs every test twice, through the presets of CMakePresets.json:
# `release` (optimised, build/), then `sanitizers` (AddressSanitizer and
# UndefinedBehaviorSanitizer, build-asan/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
jobs="$(nproc)"

bash scripts/check-format.sh
bash scripts/check-layers.sh

for preset in release sanitizers; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

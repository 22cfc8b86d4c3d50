#!/usr/bin/env bash
# Renders the three windows offscreen into dist/screenshots/ (the AppStream
# screenshots): builds the programs in build/, makes a table of a copy of
# examples/rates for the viewer, and runs scripts/screenshots/take_screenshots.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -S "$root" >/dev/null
cmake --build "$build" --target take_screenshots vessa
# A folder of a fixed name, since the builder's window shows its path.
work="${TMPDIR:-/tmp}/vessa-screenshots"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples/rates" "$work/rates"
"$build/bin/vessa" build --quiet "$work/rates"
QT_QPA_PLATFORM=offscreen "$build/bin/take_screenshots" "$root/dist/screenshots" "$work/rates"

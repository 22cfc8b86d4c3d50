#!/usr/bin/env bash
# Builds the programs, then runs the command-line builder on a copy of the
# example rate files in out/example-rates, checks the table it made and shows
# its first records.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)"
vessa="$root/build/bin/vessa"

work="$root/out/example-rates"
rm -rf "$work"
mkdir -p "$work"
cp "$root"/examples/rates/* "$work"/

echo "== vessa build $work"
"$vessa" build "$work"
echo "== vessa check $work/vessa.dbf"
"$vessa" check "$work/vessa.dbf"
echo "== vessa dump --limit 3 $work/vessa.dbf"
"$vessa" dump --limit 3 "$work/vessa.dbf"

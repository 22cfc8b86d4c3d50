#!/usr/bin/env bash
# The first command: installs what is missing, builds the programs alone (no
# tests, benchmarks or fuzz replay) in build-example/, then runs the
# command-line builder on a copy of the example rate files in
# out/example-rates, checks the table it made and shows its first records.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-example"
log="$build/build.log"

# Runs a step with its output in the build log; when it fails, shows the log
# and stops with its status.
quietly() {
  local status=0
  "$@" >>"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "run-example: '$*' failed with status $status (log: $log)" >&2
    exit "$status"
  fi
}

echo "== setting up: the Debian packages the build needs"
bash "$root/scripts/setup.sh"

echo "== configuring the programs in $build"
mkdir -p "$build"
: >"$log"
quietly cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVESSA_BUILD_TESTS=OFF -DVESSA_BUILD_BENCH=OFF -DVESSA_BUILD_FUZZ=OFF
echo "== building the programs ($(nproc) jobs; output in $log)"
quietly cmake --build "$build" -j "$(nproc)"
vessa="$build/bin/vessa"

work="$root/out/example-rates"
echo "== copying examples/rates to $work"
rm -rf "$work"
mkdir -p "$work"
cp "$root"/examples/rates/* "$work"/

echo "== vessa build $work"
"$vessa" build "$work"
echo "== vessa check $work/vessa.dbf"
"$vessa" check "$work/vessa.dbf"
echo "== vessa dump --limit 3 $work/vessa.dbf"
"$vessa" dump --limit 3 "$work/vessa.dbf"
echo "== done: the programs are in $build/bin (VessaView $work/vessa.dbf shows the table)"

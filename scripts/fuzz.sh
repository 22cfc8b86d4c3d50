#!/usr/bin/env bash
# Builds the fuzz targets if needed and runs one of them for a while:
#   scripts/fuzz.sh TARGET SECONDS [more libFuzzer options]
# TARGET: rate_file, table, key_expression or journal. One fuzzer at a time,
# in one process. The corpus it grows, its log and what it finds stay in
# fuzz/work/TARGET/ (not in git); a finding is kept there as crash-*,
# leak-* or timeout-*, and the script then fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -lt 2 ]; then
  echo "usage: fuzz.sh TARGET SECONDS [libFuzzer options]" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
case "$target" in
  rate_file) max_len=8192 ;;
  table) max_len=65536 ;;
  key_expression) max_len=512 ;;
  journal) max_len=16384 ;;
  *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
esac

bash "$root/scripts/setup.sh" --fuzz
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESSA_BUILD_FUZZ=ON -DVESSA_BUILD_GUI=OFF -DVESSA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j1 --target "fuzz_$target"

work="$root/fuzz/work/$target"
mkdir -p "$work/corpus" "$work/findings"
options=(-max_total_time="$seconds" -jobs=1 -workers=1 -max_len="$max_len" -timeout=10
         -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/")
if [ -f "$root/fuzz/dict/$target.dict" ]; then options+=(-dict="$root/fuzz/dict/$target.dict"); fi

# With -jobs libFuzzer writes the worker's output to fuzz-0.log in the current folder.
cd "$work"
rm -f fuzz-0.log
found_before="$(ls findings)"
status=0
"$build/bin/fuzz_$target" "${options[@]}" "$@" corpus "$root/fuzz/seeds/$target" || status=$?
cat fuzz-0.log
if [ "$(ls findings)" != "$found_before" ]; then
  echo "fuzz.sh: new findings in $work/findings:" >&2
  ls -lt findings >&2
  exit 1
fi
exit "$status"

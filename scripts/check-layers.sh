#!/usr/bin/env bash
# The layers are held by the link targets: a layer that includes what its
# target does not link fails to compile (docs/architecture.md). This checks
# the two rules no target can hold:
# - `vessa` links the engine for its table tools, and may include only the
#   public engine headers the architecture names for it;
# - the core's test support (builder/core/testing/), which lies in the core's
#   include folder, is included by tests alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# The engine headers vessa's table tools use: check, reindex and dump read a
# table and verify it; the dry run holds a table as a reader and copies files.
named="table.h index_verifier.h index_report.h status.h table_options.h record_layout.h
       table_date.h file_copy.h"
failed=0
complain() {
  echo "check-layers: $1" >&2
  failed=1
}
includes() {
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}
is_test() {
  case "$1" in
    *_test.cpp | */testing/* | fuzz/* | bench/*) return 0 ;;
  esac
  return 1
}

while IFS= read -r file; do
  is_test "$file" && continue
  while IFS= read -r included; do
    case "$included" in
      tables/*)
        case " $(echo $named) " in
          *" ${included#tables/} "*) ;;
          *) complain "$file includes \"$included\", which vessa does not use (see docs/architecture.md)" ;;
        esac
        ;;
    esac
  done < <(includes "$file")
done < <(git ls-files -co --exclude-standard -- 'builder/cli' | grep -E '\.(cpp|h)$')

while IFS= read -r file; do
  is_test "$file" && continue
  while IFS= read -r included; do
    case "$included" in
      testing/*)
        if [ -f "builder/core/$included" ]; then
          complain "$file includes the test support \"$included\" outside a test"
        fi
        ;;
    esac
  done < <(includes "$file")
done < <(git ls-files -co --exclude-standard -- 'builder' 'launcher' | grep -E '\.(cpp|h)$')

exit "$failed"

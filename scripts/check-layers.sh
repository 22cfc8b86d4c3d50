#!/usr/bin/env bash
# Checks that the layers hold: outside the table engine, code includes only
# the engine's public headers (include/tables/) and, in the builder core and
# the front ends that own its handle, the named table operations (the xbase
# adapter); tests reach further only through the test-support library
# ("testing/..."). The compiler enforces most of it, since only include/ is on
# the public include path; this catches the path through builder/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

public="builder/tables/include/tables"
adapter="builder/tables/xbase/include/tables"
internal='(storage|dbf|cdx|expr|util|verify|table)/'
failed=0
complain() {
  echo "check-layers: $1" >&2
  failed=1
}

while IFS= read -r file; do
  while IFS= read -r included; do
    case "$included" in
      tables/*)
        name="${included#tables/}"
        if [ ! -f "$public/$name" ] && [ ! -f "$adapter/$name" ]; then
          complain "$file includes \"$included\", which is not a public header of the engine"
        fi
        ;;
      testing/*)
        case "$file" in
          *_test.cpp | */testing/* | *_fixture.* | fuzz/* | bench/*) ;;
          *) complain "$file includes the test-support \"$included\" outside a test" ;;
        esac
        ;;
    esac
    if [[ "$included" =~ ^$internal ]]; then
      complain "$file includes the engine's internal \"$included\""
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -co --exclude-standard -- 'builder/core' 'builder/cli' 'builder/gui' 'builder/viewer' \
           'builder/template' 'launcher' | grep -E '\.(cpp|h|c)$')

if [ "$failed" -ne 0 ]; then
  echo "check-layers: outside builder/tables, include public headers (tables/...) or, in tests, testing/..." >&2
  exit 1
fi

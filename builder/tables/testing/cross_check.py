# Runs the outside validator cdxcheck.py over every table the tests kept
# (KEPT/tables/NAME/t.dbf with its t.cdx and a "verdict" file: "sound" or
# "problems" as our own check found it, and a group name), in one interpreter.
# Fails when the validator finds problems in a table our check found sound, or
# finds problems in fewer tables of a group than KEPT/least-flagged/GROUP asks.
# Exits 77 (skipped) with the reason when the validator or the tables are not
# there.
# Usage: python3 cross_check.py VALIDATOR_DIR KEPT
import contextlib
import io
import os
import sys

validator_dir, kept = sys.argv[1], sys.argv[2]
validator = os.path.join(validator_dir, "cdxcheck.py")
if not os.path.isfile(validator):
    print(f"skipped: no outside validator at {validator} (VESSA_FORMATS_DIR); "
          "every table was checked by the engine's own verifier only")
    sys.exit(77)
tables_dir = os.path.join(kept, "tables")
names = sorted(os.listdir(tables_dir)) if os.path.isdir(tables_dir) else []
if not names:
    print(f"skipped: the tests that ran kept no table in {tables_dir}")
    sys.exit(77)

sys.path.insert(0, validator_dir)
import cdxcheck  # noqa: E402

failures = []
flagged = {}
for name in names:
    folder = os.path.join(tables_dir, name)
    with open(os.path.join(folder, "verdict")) as f:
        ours, group = f.read().split()
    output = io.StringIO()
    with contextlib.redirect_stdout(output), contextlib.redirect_stderr(output):
        try:
            code = cdxcheck.main(["cdxcheck", os.path.join(folder, "t.dbf")])
        except SystemExit as stop:
            code = stop.code
        except Exception as error:  # a crash on damaged input counts as a finding
            print(f"validator raised {error!r}")
            code = 2
    if code not in (0, None):
        flagged[group] = flagged.get(group, 0) + 1
        if ours == "sound":
            failures.append(f"{name}: the validator finds problems our check did not:\n"
                            + output.getvalue())

least_dir = os.path.join(kept, "least-flagged")
for group in sorted(os.listdir(least_dir)) if os.path.isdir(least_dir) else []:
    with open(os.path.join(least_dir, group)) as f:
        least = int(f.read())
    if flagged.get(group, 0) < least:
        failures.append(f"group {group}: the validator found problems in "
                        f"{flagged.get(group, 0)} tables, fewer than {least}")

print(f"cross-check: {len(names)} tables, validator found problems in "
      + (", ".join(f"{n} of {g}" for g, n in sorted(flagged.items())) or "none"))
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

# Runs the validator cdxcheck.py on every table NAME/t.dbf below a folder in
# one interpreter, and prints "NAME EXIT" for each, so that a test can run it
# over hundreds of tables at once.
# Usage: python3 cdxcheck_each.py FORMATS_DIR CASES_DIR
import contextlib
import io
import os
import sys

sys.path.insert(0, sys.argv[1])
import cdxcheck  # noqa: E402

for name in sorted(os.listdir(sys.argv[2])):
    table = os.path.join(sys.argv[2], name, "t.dbf")
    with contextlib.redirect_stdout(io.StringIO()):
        try:
            code = cdxcheck.main(["cdxcheck", table])
        except SystemExit as stop:
            code = stop.code
        except Exception:
            code = 2
    print(name, code)

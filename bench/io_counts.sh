#!/usr/bin/env bash
# What a build reads, writes and syncs of its table, index and journal, fresh
# and then again unchanged, counted with strace: counts that do not vary with
# the machine's load, beside the time and peak memory, which do.
#   bench/io_counts.sh [WEIGHTS ZONES [vessa build options]]
# 150 by 40 is the standard folder (the default); 999 by 99 the key space's
# upper end (a 242 MB table). Needs strace and a build in build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${VESSA_BIN:-$root/build/bin}"
weights="${1:-150}"
zones="${2:-40}"
shift $(($# < 2 ? $# : 2))
command -v strace >/dev/null || { echo "io_counts: strace is not installed" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/write_rate_folder" "$work/rates" "$weights" "$zones"

calls=read,write,pread64,pwrite64,readv,writev,preadv,pwritev,fsync,fdatasync
for run in fresh again; do
  /usr/bin/time -f "%e %M" -o "$work/time" \
    strace -f -y -o "$work/trace" -e trace="$calls" \
    "$bin/vessa" build "$work/rates" --single-piece --quiet "$@" >/dev/null
  # Bytes of the calls on the table's files (vessa.*, its journal and the
  # temporaries they are made under), and every sync of the process.
  python3 - "$run" "$work/trace" "$(cat "$work/time")" <<'COUNT'
import re, sys
run, trace, (seconds, kib) = sys.argv[1], sys.argv[2], sys.argv[3].split()
call = re.compile(r"^(\d+) +(\w+)\(\d+<([^>]*)>(.*)")
resumed = re.compile(r"^(\d+) +<\.\.\. (\w+) resumed>(.*)")
result = re.compile(r"= (-?\d+)\D*$")
# A call that another thread interrupts is cut in two lines: its start
# (with the file) "<unfinished ...>", and later "<... name resumed>" with
# the result.
started = {}
read = written = syncs = 0
for line in open(trace, errors="replace"):
    m = call.match(line)
    if m:
        pid, name, path, rest = m.groups()
        if rest.endswith("<unfinished ...>\n") or rest.endswith("<unfinished ...>"):
            started[pid] = path
            continue
    else:
        m = resumed.match(line)
        if not m or m.group(1) not in started:
            continue
        pid, name, rest = m.groups()
        path = started.pop(pid)
    syncs += "sync" in name
    r = result.search(rest)
    answer = int(r.group(1)) if r else -1
    if "vessa" not in path.rsplit("/", 1)[-1] or answer <= 0:
        continue
    if "read" in name:
        read += answer
    elif "write" in name:
        written += answer
print(f"{run:6} read {read / 1e6:8.1f} MB  written {written / 1e6:8.1f} MB  syncs {syncs:3}"
      f"  {float(seconds):6.2f} s  peak {int(kib) / 1024:6.0f} MiB")
COUNT
done
size=$(( $(stat -c %s "$work/rates/vessa.dbf") + $(stat -c %s "$work/rates/vessa.cdx") ))
echo "table and index: $(awk -v s="$size" 'BEGIN { printf "%.1f MB", s / 1e6 }')"

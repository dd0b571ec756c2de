#!/usr/bin/env python3
"""Peak memory and first-byte time of `vorn dump` on one design, beside the
cost of just opening it (`vorn snapshots`). Prints Markdown table rows.

usage: dump_check.py VORN DESIGN COMPONENTS
"""
import os
import signal
import statistics
import subprocess
import sys
import time

vorn, design, components = sys.argv[1], sys.argv[2], sys.argv[3]
LIMIT_MIB = 32  # dump may hold this much beyond the open design
FIRST_BYTE_S = 1.0
PAIRS = 3  # the first byte is timed against the open this many times


def run(args, first_only=False):
    """Runs vorn; returns (seconds to the first byte, seconds in all, peak KiB).
    With first_only the run is stopped at its first byte."""
    start = time.monotonic()
    proc = subprocess.Popen([vorn] + args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    first = None
    while True:
        chunk = proc.stdout.read1(1 << 16)
        if not chunk:
            break
        if first is None:
            first = time.monotonic() - start
            if first_only:
                proc.send_signal(signal.SIGTERM)
                break
    proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    if not first_only and os.waitstatus_to_exitcode(status) != 0:
        sys.exit("vorn %s failed" % " ".join(args))
    return first or 0.0, time.monotonic() - start, usage.ru_maxrss


for label, extra in (("text", []), ("--json", ["--json"])):
    # Open and first byte in turn, so both meet the same load; the median
    # of the differences.
    gaps = []
    open_kib = 0
    for _ in range(PAIRS):
        _, open_s, open_kib = run(["snapshots", design])
        first, _, _ = run(["dump", design] + extra, first_only=True)
        gaps.append(first - open_s)
    after_open = max(0.0, statistics.median(gaps))
    _, total, kib = run(["dump", design] + extra)
    over = (kib - open_kib) / 1024
    met = over <= LIMIT_MIB and after_open <= FIRST_BYTE_S
    print("| vorn dump %s | %s | %.1f | %.1f | %.1f | %.2f | %.1f | %s |" % (
        label, components, open_kib / 1024, kib / 1024, over, after_open, total, "yes" if met else "**no**"))

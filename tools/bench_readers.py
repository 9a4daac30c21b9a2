#!/usr/bin/python3
"""The readers' part of make bench: python/, R/vlk and matlab/ against the floors they
are held to, timed inside one process each (an interpreter's start is not the
reader's cost), best of RUNS rounds; the CSV parsers run once, they take long.

    bench_readers.py BIG.vlk BIG.csv LONGER.vlk RUNS

BIG.csv is vlk2csv's CSV of BIG.vlk (103 MB at the defaults); LONGER.vlk is
ten times its sweeps (1 GB).
"""

import os
import shutil
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))
import vlk  # noqa: E402


def best(runs, f):
    t = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def r_seconds(expression, runs):
    """Seconds of an R expression, best of runs, in one R process."""
    script = ("source(file.path('%s', 'R', 'vlk', 'R', 'read_vlk.R')); t <- Inf; "
              "for (i in seq_len(%d)) { gc(); t <- min(t, system.time(%s)[['elapsed']]) }; cat(t)"
              % (ROOT, runs, expression))
    out = subprocess.run(["Rscript", "--vanilla", "-e", script], capture_output=True, text=True, check=True)
    return float(out.stdout.strip().split()[-1])


def main():
    big, csv, longer, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    mb = os.path.getsize(longer) / 1e6
    rows = []  # name, seconds, floor name, target (ratio "<= x" or seconds "<= xs")

    def add(name, seconds, floor="", target=""):
        rows.append((name, seconds, floor, target))

    gb = "%.0f MB" % mb
    add("python: open and raw view, %s" % gb, best(runs, lambda: vlk.open(longer).raw), "", "0.1s")
    rec = vlk.open(longer)
    raw = np.array(rec.raw)  # the same bytes, contiguous in memory
    table = rec.table(np.float32)
    add("numpy: table look-up of %s in memory" % gb, best(runs, lambda: table[raw]))
    del raw
    add("python: float32 amplitudes, %s" % gb, best(runs, lambda: rec.amplitudes(dtype=np.float32)),
        "numpy: table look-up of %s in memory" % gb, "1.50")
    add("  the same, seconds", rows[-1][1], "", "2.5s")
    n, b = len(rec) // 2, rec.binCount // 2
    add("python: 100 x 100 slice of %s" % gb,
        best(max(runs, 100), lambda: rec.decode(rec.raw[n:n + 100, b:b + 100])), "", "0.001s")
    hour = rec.times[n]
    add("python: a band and an hour, %s" % gb,
        best(runs, lambda: rec.amplitudes(fmin=int(rec.frequencies[b]), fmax=int(rec.frequencies[b + 99]),
                                          from_=hour, to=hour + np.timedelta64(3600, "s"))))

    small = vlk.open(big)
    add("python: float32 amplitudes, 103 MB", best(runs, lambda: small.amplitudes(dtype=np.float32)))
    try:
        import pandas as pd
        t0 = time.perf_counter()
        pd.read_csv(csv, dtype=np.float32)
        add("pandas: read_csv of its CSV", time.perf_counter() - t0)
        add("  python against pandas", rows[-2][1], "pandas: read_csv of its CSV", "0.05")
    except ImportError:
        pass

    if shutil.which("Rscript"):
        add("R: read_vlk of the 103 MB recording", r_seconds("read_vlk('%s')" % big, runs), "", "2s")
        add("R: read.csv of its CSV", r_seconds("read.csv('%s')" % csv, 1))
        add("  R against read.csv", rows[-2][1], "R: read.csv of its CSV", "0.10")

    if shutil.which("octave-cli"):
        script = ("addpath('%s'); t = Inf; for i = 1:%d, tic; r = vlkread('%s'); t = min(t, toc); clear r; end; "
                  "printf('%%.6f\\n', t);" % (os.path.join(ROOT, "matlab"), runs, big))
        out = subprocess.run(["octave-cli", "--no-gui", "--norc", "--quiet", "--eval", script],
                             capture_output=True, text=True, check=True)
        add("octave: vlkread of the 103 MB recording", float(out.stdout.split()[-1]))

    print("%-44s %10s  %-40s %7s %9s" % ("reader case", "seconds", "against", "ratio", "target"))
    seconds = {name: t for name, t, _, _ in rows}
    status = 0
    for name, t, floor, target in rows:
        ratio, note = "", ""
        if floor:
            ratio = "%.3f" % (t / seconds[floor])
        if target:
            value = float(ratio) if floor else t
            if value > float(target.rstrip("s")):
                note = "  missed in this run"
        print("%-44s %10.6f  %-40s %7s %9s%s" % (name, t, floor, ratio, "<= " + target if target else "", note))
    print("targets: a ratio of time to the floor's, or seconds (s); timed inside the interpreter, warm cache")
    return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Writes the readers' cases: recordings (the reliability corpus and a few made
here), windows over them, and what vlk2csv makes of each: its CSV, or its reason
for refusing. Every reader's test goes through the same table.

    make_cases.py VLK2CSV VLKGEN OUT_DIR CORPUS_DIR...

OUT_DIR/cases.tsv: one line per case, tab-separated: recording, fmin, fmax, from,
to (empty when not given), then "csv" and the CSV's path, or "refused" and the
reason vlk2csv gives (the text after its alert, "FILE: reason"), or "usage"
and its usage refusal.
"""

import os
import struct
import subprocess
import sys


def header(bins, khz, res_hz, amp_offset, amp_res, version=3):
    return struct.pack(">IHIIHii10x", version, 1, khz, res_hz, bins, amp_offset, amp_res)


def record(seconds, micros, raw):
    return struct.pack(">II", seconds, micros) + bytes(raw)


def made_recordings(out, vlkgen):
    """Recordings that show what the corpus does not: every raw byte under odd
    scales, times that go back, long records cut short, a huge binCount."""
    made = []

    def write(name, data):
        path = os.path.join(out, name + ".vlk")
        with open(path, "wb") as f:
            f.write(data)
        made.append(path)

    scales = [(-120000, 500), (-100001, 333), (8192031, -1001), (2147483647, 1), (-2147483648, -1),
              (0, 0), (123456789, 7777), (-1, 3), (1000001, 1234567), (-85300, 1)]
    for k, (offset, res) in enumerate(scales):
        # 4294967295 kHz and Hz: headings far above 4.29 GHz, up to 5.4e12 Hz.
        khz, hz = [(2400000, 100000), (4294967295, 4294967295), (5800000, 12345)][k % 3]
        data = header(256, khz, hz, offset, res)
        data += record(1262304000, 0, range(256)) + record(1262304000, 500000, reversed(range(256)))
        data += record(1262304001, 999999, [(7 * i + 3) % 256 for i in range(256)])
        write("all-bytes-%d" % k, data)

    # A clock set back and forth, and microseconds of a million or more, which carry.
    times = [(1262304000, 0), (1262304001, 0), (1262304000, 500000), (1262304002, 0),
             (1262304000, 1500000), (1262304003, 250000), (1262303999, 999999), (1262304004, 0)]
    data = header(16, 2400000, 500000, -120000, 500)
    for s, (sec, us) in enumerate(times):
        data += record(sec, us, [(s * 31 + i * 7) % 256 for i in range(16)])
    write("clock-back", data)

    # Breaks of the time axis: an hour's pause, the clock back 3 s, then
    # intervals of a second, past the 4096 the gap threshold is taken of.
    data = header(4, 2400000, 500000, -120000, 500)
    t = 1262304000 * 1000000
    for s in range(5200):
        t += 3600 * 1000000 if s == 2000 else -3000000 if s == 5000 else 1000000 if s > 5000 else 100000
        data += record(t // 1000000, t % 1000000, [(s + i) % 256 for i in range(4)])
    write("time-breaks", data)

    # 65535 bins and a thousand bytes: no whole sweep, the last record cut.
    write("huge-bin-count", header(65535, 2400000, 1, -120000, 500) + bytes(1000))
    write("empty", b"")
    write("version-only", struct.pack(">I", 3))
    write("header-minus-one", header(4, 1, 1, 0, 1)[:33])

    for name, options in [
            ("gen-777-cut-in-amplitudes", ["--bins", "777", "--sweeps", "300", "--start-khz", "5800000",
                                          "--res-hz", "12345", "--amp-offset", "-100001", "--amp-step", "333",
                                          "--cut", "100"]),
            ("gen-64-cut-in-time-stamp", ["--bins", "64", "--sweeps", "50", "--cut", "67"]),
            ("gen-version-4", ["--bins", "4", "--sweeps", "3", "--version-field", "4"])]:
        path = os.path.join(out, name + ".vlk")
        subprocess.run([vlkgen, *options, path], check=True, stdout=subprocess.DEVNULL)
        made.append(path)
    return made


def windows(path):
    """The windows tried on one recording, as vlk2csv's option texts."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 34 or data[:4] != b"\0\0\0\3":
        return [(None, None, None, None)]
    khz, res, bins = struct.unpack(">IIH", data[6:16])
    size = 8 + bins
    n = (len(data) - 34) // size
    times = []
    for i in range(n):
        sec, us = struct.unpack(">II", data[34 + i * size:42 + i * size])
        times.append(sec * 1000000 + us)
    freq = [khz * 1000 + res * i for i in range(bins)]
    ws = [(None, None, "0", None)]  # every sweep, through the table options' path
    if bins >= 3:
        lo, hi = freq[1], freq[bins * 2 // 3]
        ws += [(str(lo), str(hi), None, None),
               # a fraction of a hertz: the least whole hertz above, the whole hertz below
               ("%d.5" % (lo - 1), "%d.999" % hi, None, None),
               (None, "%dk" % (hi // 1000), None, None),
               ("%d.%03dk" % (lo // 1000, lo % 1000), None, None, None)]
    ws.append(("%dG" % (freq[-1] // 10 ** 9 + 1 if freq else 1), None, None, None))  # keeps no bin
    if len(times) >= 3:
        t = sorted(set(times))
        first, second, last = t[0], t[1], t[-1]

        def iso(us):
            import datetime
            d = datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=us)
            return d.strftime("%Y-%m-%dT%H:%M:%S.%fZ")
        ws += [(None, None, iso(second), None),
               (None, None, None, "%d.%06d" % divmod(last, 1000000)),
               # seven decimals round up to the next microsecond
               (None, None, "%d.%06d9" % divmod(second - 1, 1000000), "%d.%06d1" % divmod(last, 1000000)),
               (None, None, iso(first)[:10], iso(last + 60000000)[:16].replace("T", " ")),
               (None, None, str(last // 1000000 + 1), None)]  # keeps no sweep
        if bins >= 3:
            ws.append((str(freq[1]), str(freq[2]), iso(second), iso(last)))
    return ws


def main():
    vlk2csv, vlkgen, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    recordings = sorted(os.path.join(corpus, n) for corpus in sys.argv[4:] for n in os.listdir(corpus)
                        if n.endswith(".vlk"))
    recordings += made_recordings(out, vlkgen)
    lines = []
    for rec in recordings:
        cases = windows(rec)
        if rec.endswith("vlkgen-8-bins.vlk"):
            # Refusals of the options themselves.
            cases += [("5X", None, None, None), ("2.5G", "2.4G", None, None), (None, None, "yesterday", None),
                      (None, None, "1262304001", "1262304001"), (None, "1.5.5", None, None),
                      (None, None, None, "2010-02-30")]
        for k, (fmin, fmax, t0, t1) in enumerate(cases):
            csv = os.path.join(out, "%s-%d.csv" % (os.path.basename(rec)[:-4], k))
            args = [vlk2csv, "-q", rec, "-o", csv]
            for option, value in (("--fmin", fmin), ("--fmax", fmax), ("--from", t0), ("--to", t1)):
                if value is not None:
                    args += [option + "=" + value]
            run = subprocess.run(args, capture_output=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
            err = run.stderr.decode("utf-8").splitlines()
            if run.returncode == 0:
                outcome = ("csv", csv)
            elif run.returncode == 1:
                outcome = ("refused", err[0].split("。 ", 1)[1])
            elif run.returncode == 2:
                outcome = ("usage", err[0][len("vlk2csv: "):])
            else:
                sys.exit("make_cases: vlk2csv ended with %d on %s" % (run.returncode, " ".join(args)))
            fields = [rec] + ["" if v is None else v for v in (fmin, fmax, t0, t1)] + list(outcome)
            lines.append("\t".join(fields) + "\n")
    with open(os.path.join(out, "cases.tsv"), "w", encoding="utf-8") as f:
        f.writelines(lines)
    print("make_cases: %d cases over %d recordings" % (len(lines), len(recordings)))


if __name__ == "__main__":
    main()

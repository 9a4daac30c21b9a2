#!/usr/bin/python3
"""The Python reader against vlk2csv: every case of cases.tsv (recordings x
windows) read both ways, cell for cell; refusals with vlk2csv's reasons; a
recording that grows while open; --info.

    python_readers_test.py CASES_DIR VLK2CSV PYTHON_SOURCE
"""

import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import warnings

import numpy as np

CASES, VLK2CSV, SOURCE = sys.argv[1:4]
sys.path.insert(0, SOURCE)
import vlk  # noqa: E402


def read_cases():
    with open(os.path.join(CASES, "cases.tsv"), encoding="utf-8") as f:
        for line in f:
            rec, fmin, fmax, t0, t1, kind, what = line.rstrip("\n").split("\t")
            yield rec, [v or None for v in (fmin, fmax, t0, t1)], kind, what


def parse_csv(path):
    """Headings, times in microseconds and cells of vlk2csv's CSV, a line cut
    short (the last, with no line end) filled up with NaN."""
    with open(path, "rb") as f:
        text = f.read().decode("ascii")
    lines = text.split("\r\n")
    tail = lines.pop()
    heading = lines[0].split(",")
    assert heading[:2] == ["Secnds since EPOCH", "Microseconds"], heading
    rows = [line.split(",") for line in lines[1:]]
    if tail:
        assert tail.endswith(","), tail  # each field of a cut line ends with ","
        rows.append(tail[:-1].split(","))
    times = [int(r[0]) * 1000000 + int(r[1]) for r in rows]
    bins = len(heading) - 2
    cells = [[float(c) for c in r[2:]] + [float("nan")] * (bins - len(r) + 2) for r in rows]
    return [int(h) for h in heading[2:]], times, np.array(cells, dtype=np.float64).reshape(len(rows), bins)


def window_kwargs(window):
    return dict(zip(("fmin", "fmax", "from_", "to"), window))


class CasesTest(unittest.TestCase):
    def test_every_case_as_vlk2csv(self):
        compared = 0
        for rec, window, kind, what in read_cases():
            with self.subTest(recording=os.path.basename(rec), window=window):
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore", vlk.VlkWarning)
                    if kind == "refused":
                        with self.assertRaises(vlk.VlkError) as raised:
                            vlk.open(rec)
                        self.assertEqual(str(raised.exception), what)
                        continue
                    r = vlk.open(rec)
                if kind == "usage":
                    with self.assertRaises(ValueError) as raised:
                        r.select(**window_kwargs(window))
                    self.assertEqual(str(raised.exception), what)
                    continue
                headings, times, cells = parse_csv(what)
                # The CSV has the cut last record too: partial=True reads it, NaN for the bins that did not arrive.
                p = r.select(partial=True, **window_kwargs(window))
                self.assertEqual(p.frequencies.dtype, np.int64)
                self.assertEqual(p.frequencies.tolist(), headings)
                self.assertEqual(p.times_us.tolist(), times)
                self.assertEqual(p.times.dtype, np.dtype("datetime64[us]"))
                self.assertTrue(np.array_equal(p.amplitudes(), cells, equal_nan=True), (p.amplitudes(), cells))
                # By default only whole sweeps, as raw holds them.
                whole = len(times) - (p.cut is not None)
                w = r.select(**window_kwargs(window))
                self.assertEqual(w.times_us.tolist(), times[:whole])
                self.assertEqual(w.raw.shape, (whole, len(headings)))
                got = w.amplitudes()
                self.assertEqual(got.dtype, np.float64)
                self.assertTrue(np.array_equal(got, cells[:whole]))
                got32 = r.amplitudes(dtype=np.float32, **window_kwargs(window))
                self.assertEqual(got32.dtype, np.float32)
                self.assertTrue(np.array_equal(got32, cells[:whole].astype(np.float32)))
                compared += 1
        self.assertGreater(compared, 100)

    def test_raw_is_a_read_only_map(self):
        r = vlk.open(os.path.join(CASES, "all-bytes-0.vlk"))
        self.assertEqual(r.raw.shape, (3, 256))
        self.assertEqual(r.raw[0].tolist(), list(range(256)))
        self.assertFalse(r.raw.flags.writeable)
        self.assertIsNotNone(r.raw.base)  # no copy: the array lies in the map
        self.assertTrue(np.shares_memory(r.raw, r.select(fmin="2.4G").raw))
        with self.assertRaises(ValueError):
            r.raw[0, 0] = 1
        # the table is the CSV's text of each raw byte
        self.assertEqual(r.texts[0], "-120")
        self.assertEqual(r.decode(r.raw[1:, 10:12]).tolist(), [[2.5, 2.0], [-83.5, -80.0]])

    def test_huge_bin_count_in_a_short_file(self):
        with self.assertWarns(vlk.VlkWarning) as warned:
            r = vlk.open(os.path.join(CASES, "huge-bin-count.vlk"))
        self.assertIn("huge-bin-count.vlk: the last record is cut short (1000 of 65543 bytes)", str(warned.warning))
        self.assertEqual((len(r), r.raw.shape, r.amplitudes().shape), (0, (0, 65535), (0, 65535)))
        self.assertEqual(r.amplitudes(partial=True).shape, (1, 65535))
        self.assertEqual(np.count_nonzero(~np.isnan(r.amplitudes(partial=True))), 992)

    def test_a_recording_that_grows(self):
        folder = tempfile.mkdtemp()
        try:
            path = os.path.join(folder, "growing.vlk")
            head = struct.pack(">IHIIHii10x", 3, 1, 2400000, 100000, 4, -120000, 500)

            def sweep(k):
                return struct.pack(">II", 1262304000 + k, 0) + bytes([k, 2 * k, 3 * k, 4 * k])

            with open(path, "wb") as f:
                f.write(head + sweep(0) + sweep(1))
            r = vlk.open(path)
            self.assertEqual(len(r), 2)
            self.assertFalse(r.refresh())
            with open(path, "ab") as f:
                f.write(sweep(2) + sweep(3)[:10])
            with self.assertWarns(vlk.VlkWarning):
                self.assertTrue(r.refresh())
            self.assertEqual((len(r), r.cut_bytes), (3, 10))
            with open(path, "ab") as f:
                f.write(sweep(3)[10:])
            r.refresh()
            self.assertEqual((len(r), r.cut_bytes), (4, 0))
            csv = os.path.join(folder, "growing.csv")
            subprocess.run([VLK2CSV, "-q", path, "-o", csv], check=True)
            headings, times, cells = parse_csv(csv)
            self.assertEqual(r.times_us.tolist(), times)
            self.assertEqual(r.amplitudes().tolist(), cells.tolist())
            self.assertEqual(len(vlk.open(path)), 4)  # reopened, the same
        finally:
            shutil.rmtree(folder)

    def test_streams_are_read_through(self):
        path = os.path.join(CASES, "gen-777-cut-in-amplitudes.vlk")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", vlk.VlkWarning)
            mapped = vlk.open(path)
            folder = tempfile.mkdtemp()
            try:
                packed = os.path.join(folder, "run.vlk.gz")
                with open(path, "rb") as f, gzip.open(packed, "wb") as g:
                    g.write(f.read())
                with gzip.open(packed) as g:
                    streamed = vlk.open(g)
            finally:
                shutil.rmtree(folder)
        self.assertFalse(streamed.refresh())
        self.assertEqual(streamed.info()["cutBytes"], 685)
        self.assertTrue(np.array_equal(streamed.amplitudes(partial=True), mapped.amplitudes(partial=True),
                                       equal_nan=True))
        # A pipe on standard input, as vlk2csv reads one.
        script = "import sys, vlk; r = vlk.open('/dev/stdin'); print(len(r), r.raw.sum(), r.info()['lastSweep'])"
        with open(path, "rb") as f:
            run = subprocess.run([sys.executable, "-W", "ignore", "-c", script], input=f.read(),
                                 capture_output=True, env={**os.environ, "PYTHONPATH": SOURCE})
        self.assertEqual(run.stdout.decode().split(), [str(len(mapped)), str(mapped.raw.sum()), mapped.info()["lastSweep"]])

    def test_times_and_frequencies_of_other_types(self):
        r = vlk.open(os.path.join(CASES, "clock-back.vlk"))
        by_text = r.select(fmin="2.401G", fmax="2402.5M", from_="2010-01-01T00:00:00.5Z", to="1262304003.25")
        for other in [dict(fmin=2401000000, fmax=2402500000.0, from_=np.datetime64("2010-01-01T00:00:00.5"),
                           to=1262304003.25),
                      dict(fmin=np.int64(2401000000), fmax="2402500000Hz",
                           from_=__import__("datetime").datetime(2010, 1, 1, 0, 0, 0, 500000), to=np.float64(1262304003.25))]:
            w = r.select(**other)
            self.assertEqual(w.frequencies.tolist(), by_text.frequencies.tolist())
            self.assertEqual(w.times_us.tolist(), by_text.times_us.tolist())
        self.assertEqual(len(by_text.times), 4)  # the clock went back: the window is no run of sweeps
        with self.assertRaises(ValueError):
            r.select(fmin=-1)

    def test_pandas_and_xarray(self):
        r = vlk.open(os.path.join(CASES, "all-bytes-1.vlk"))
        df = r.to_pandas(fmin="5000G")
        self.assertEqual(df.columns.tolist(), r.frequencies[r.frequencies >= 5 * 10 ** 12].tolist())
        self.assertEqual(str(df.index.tz), "UTC")
        self.assertEqual(df.index[2].isoformat(), "2010-01-01T00:00:01.999999+00:00")
        self.assertTrue(np.array_equal(df.to_numpy(), r.amplitudes(fmin="5000G")))
        da = r.to_xarray(dtype=np.float32)
        self.assertEqual(da.dims, ("time", "frequency"))
        self.assertEqual(da.frequency.attrs["units"], "Hz")
        self.assertEqual(da.dtype, np.float32)
        self.assertEqual(int(da.frequency[-1]), 4294967295 * 1000 + 4294967295 * 255)

    def test_info_as_vlk2csv(self):
        recordings = sorted({rec for rec, _, kind, _ in read_cases() if kind != "refused"})
        env = {**os.environ, "PYTHONPATH": SOURCE}
        ours = subprocess.run([sys.executable, "-m", "vlk", "info", *recordings], capture_output=True, env=env)
        theirs = subprocess.run([VLK2CSV, "--info", *recordings], capture_output=True)
        self.assertEqual((ours.returncode, ours.stderr), (0, b""))
        self.assertEqual(ours.stdout.decode(), theirs.stdout.decode())
        ours = subprocess.run([sys.executable, "-m", "vlk", "info", "--json", *recordings], capture_output=True, env=env)
        theirs = subprocess.run([VLK2CSV, "--info", "--json", *recordings], capture_output=True)
        self.assertEqual(ours.stdout.decode(), theirs.stdout.decode())
        with open(recordings[0], "rb") as f:
            piped = subprocess.run([sys.executable, "-m", "vlk", "info", "-"], stdin=f, capture_output=True, env=env)
        with open(recordings[0], "rb") as f:
            theirs = subprocess.run([VLK2CSV, "--info", "-"], stdin=f, capture_output=True)
        self.assertEqual(piped.stdout.decode(), theirs.stdout.decode())
        refused = [rec for rec, _, kind, _ in read_cases() if kind == "refused"][0]
        ours = subprocess.run([sys.executable, "-m", "vlk", "info", refused], capture_output=True, env=env)
        theirs = subprocess.run([VLK2CSV, "--info", refused], capture_output=True)
        self.assertEqual(ours.returncode, theirs.returncode)
        self.assertEqual(ours.stderr.decode().split(": ", 1)[1], theirs.stderr.decode().split("。 ", 1)[1])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

"""A VLK recording as numpy arrays over a memory map of its file."""

import builtins
import datetime as _datetime
import mmap
import os
import stat
import warnings

import numpy as np

from . import _text
from ._text import HEADER_SIZE, TIME_STAMP_SIZE, SUPPORTED_VERSION

_MAX_US = np.iinfo(np.int64).max
_MIN_US = np.iinfo(np.int64).min

# Offset and size of each interpreted header field, in file order, by its --info name.
_FIELDS = (("fileVersion", 0, 4), ("deviceVersion", 4, 2), ("frequencyOffsetKHz", 6, 4),
           ("frequencyResHz", 10, 4), ("binCount", 14, 2), ("ampOffset", 16, 4), ("ampRes", 20, 4))


class VlkError(Exception):
    """A file that is no VLK recording vlk2csv converts; the text names the file and the reason."""


class VlkWarning(UserWarning):
    """Something vlk2csv warns of too, such as a last record cut short."""


def _header_refusal(path, data):
    """The reason vlk2csv refuses a header, or None when it converts it."""
    name = _text.display_path(path)
    if len(data) < 4:
        return "%s: The file is %d bytes long, shorter than the 34-byte header" % (name, len(data))
    version = int.from_bytes(data[:4], "big")
    if version != SUPPORTED_VERSION:
        return "%s: The file version is %d, not 3" % (name, _text._signed32(version))
    if len(data) < HEADER_SIZE:
        return "%s: The file ends inside the header, after %d of 34 bytes" % (name, len(data))
    return None


def _read_all(stream):
    chunks = []
    while True:
        chunk = stream.read(1 << 24)
        if not chunk:
            return b"".join(chunks)
        chunks.append(chunk)


# The breaks of the time axis as vlk2csv --info counts them: a step back
# (a stamp earlier than the one before it) or a gap, an interval longer than 5
# times the median of the first 4096 positive intervals (the lower median, at
# least 1 ms); without a positive interval there is no gap.
_GAP_FACTOR, _INTERVAL_SAMPLE, _MIN_GAP_THRESHOLD_US = 5, 4096, 1000


def _timeline(times_us):
    steps = np.diff(np.asarray(times_us, dtype=np.int64))
    positive = steps[steps > 0][:_INTERVAL_SAMPLE]
    threshold = None
    if positive.size:
        threshold = max(_GAP_FACTOR * int(np.sort(positive)[(positive.size - 1) // 2]), _MIN_GAP_THRESHOLD_US)
    forward, back = steps[steps >= 0], steps[steps < 0]
    gaps = int(np.count_nonzero(steps > threshold)) if threshold is not None else 0
    return dict(timeBreaks=gaps + int(back.size), gapThresholdUs=threshold,
                longestGapUs=int(forward.max()) if forward.size else None, stepsBack=int(back.size),
                largestStepBackUs=int(-back.min()) if back.size else None)


class Recording:
    """One VLK recording, opened for reading: header fields, whole sweeps, amplitudes."""

    def __init__(self, source):
        self._file = None
        self._data = None  # the bytes of a stream, which has no map
        if hasattr(source, "read"):
            name = getattr(source, "name", "-")
            self.path = os.fsdecode(name) if isinstance(name, (str, bytes)) else "-"
            self._data = _read_all(source)
        else:
            self.path = os.fspath(source)
            self._file = builtins.open(self.path, "rb")
            if not stat.S_ISREG(os.fstat(self._file.fileno()).st_mode):
                # A pipe, a FIFO, a terminal: read through once, as vlk2csv reads them.
                with self._file:
                    self._data = _read_all(self._file)
                self._file = None
        try:
            head = self._file.read(HEADER_SIZE) if self._file else self._data[:HEADER_SIZE]
            refusal = _header_refusal(self.path, head)
            if refusal:
                raise VlkError(refusal)
        except BaseException:
            self.close()
            raise
        self.header = {name: int.from_bytes(head[at:at + size], "big") for name, at, size in _FIELDS}
        for name in ("ampOffset", "ampRes"):
            self.header[name] = _text._signed32(self.header[name])
        for name, value in self.header.items():
            setattr(self, name, value)
        self.record_size = TIME_STAMP_SIZE + self.binCount
        self.texts, self._table64 = _text.amplitude_table(self.ampOffset, self.ampRes)
        self._table32 = self._table64.astype(np.float32)  # exact: see amplitudes()
        self.frequencies = (np.int64(self.frequencyOffsetKHz) * 1000
                            + np.int64(self.frequencyResHz) * np.arange(self.binCount, dtype=np.int64))
        self.frequencies.flags.writeable = False
        self._size = -1
        if self._data is not None:
            self._take(self._data, stacklevel=4)
        else:
            self.refresh(_stacklevel=4)

    def refresh(self, _stacklevel=2):
        """Sees the sweeps written since the file was opened (or last refreshed); True when the size changed.

        A stream (a pipe, a file object) was read through when it was opened: nothing changes.
        _stacklevel is where a warning of a cut record points: the caller's caller.
        """
        if self._file is None:
            return False
        size = os.fstat(self._file.fileno()).st_size
        if size == self._size:
            return False
        if size < HEADER_SIZE:
            raise VlkError("%s: The file ends inside the header, after %d of 34 bytes"
                           % (_text.display_path(self.path), size))
        self._take(mmap.mmap(self._file.fileno(), size, access=mmap.ACCESS_READ), stacklevel=_stacklevel + 1)
        return True

    # The arrays over the bytes of the whole recording, header included.
    def _take(self, buffer, stacklevel):
        self._map = buffer
        self._size = size = len(buffer)
        self.sweeps = (size - HEADER_SIZE) // self.record_size
        self.cut_bytes = (size - HEADER_SIZE) % self.record_size
        n = self.sweeps
        # Without a whole sweep an offset may lie at the end of the map, which numpy refuses.
        buffer, at = (buffer, HEADER_SIZE) if n else (bytes(self.record_size), 0)
        self.raw = np.ndarray((n, self.binCount), np.uint8, buffer, at + TIME_STAMP_SIZE, (self.record_size, 1))
        self._seconds = np.ndarray((n,), ">u4", buffer, at, (self.record_size,))
        self._micros = np.ndarray((n,), ">u4", buffer, at + 4, (self.record_size,))
        self.raw.flags.writeable = False
        self._times_us = None
        if self.cut_bytes:
            warnings.warn(VlkWarning("%s: the last record is cut short (%d of %d bytes)"
                                     % (_text.display_path(self.path), self.cut_bytes, self.record_size)),
                          stacklevel=stacklevel)

    def close(self):
        """Closes the file; arrays taken from the recording keep its map alive."""
        if self._file is not None:
            self._file.close()

    def __del__(self):
        # A recording left to the garbage collector closes its file without a warning.
        if getattr(self, "_file", None) is not None:
            self._file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __len__(self):
        return self.sweeps

    def __repr__(self):
        return "<vlk.Recording %r: %d sweeps x %d bins>" % (self.path, self.sweeps, self.binCount)

    @property
    def last_record_cut(self):
        """True when the file ends inside a record (its whole sweeps are all the others)."""
        return self.cut_bytes != 0

    @property
    def times_us(self):
        """The time of each whole sweep in microseconds since the epoch (int64, carried)."""
        if self._times_us is None:
            t = self._seconds.astype(np.int64) * 1000000 + self._micros
            t.flags.writeable = False
            self._times_us = t
        return self._times_us

    @property
    def times(self):
        """The time of each whole sweep, UTC, as numpy datetime64[us]."""
        return self.times_us.view("datetime64[us]")

    def table(self, dtype=np.float64):
        """The 256 amplitudes of the raw bytes, each the value of its CSV text."""
        return self._table32 if np.dtype(dtype) == np.float32 else self._table64

    def decode(self, raw, dtype=np.float64):
        """Amplitudes of any array of raw bytes (a slice of raw), as the CSV's values."""
        return self.table(dtype)[np.asarray(raw)]  # faster than np.take on a map's strided rows

    def _cut_record(self):
        start = HEADER_SIZE + self.sweeps * self.record_size
        return self._map[start:start + self.cut_bytes]

    def info(self):
        """What vlk2csv --info prints, as a dict under the same names."""
        d = {"file": self.path}
        d.update(self.header)
        def time_text(i):
            return _text.utc_text(int(self._seconds[i]) * 1000000 + int(self._micros[i])) if self.sweeps else None
        d.update(fileSize=self._size, sweeps=self.sweeps, firstSweep=time_text(0), lastSweep=time_text(-1),
                 lastRecordCut=self.last_record_cut, cutBytes=self.cut_bytes, recordSize=self.record_size)
        # The plain CSV: a cut record keeps its whole fields (seconds, microseconds, amplitudes).
        c = self.cut_bytes
        cut_fields = 0 if c < 4 else 1 if c < 8 else c - 6
        if self.binCount:
            lines, columns = 1 + self.sweeps + (cut_fields > 0), self.binCount + 2
        else:
            fields = 2 * self.sweeps + cut_fields  # no record ends its line
            lines, columns = (2 if fields else 1), max(2, fields)
        d.update(csvLines=lines, csvColumns=columns,
                 fitsSpreadsheet=lines <= _text.SPREADSHEET_ROWS and columns <= _text.SPREADSHEET_COLUMNS)
        d.update(_timeline(self.times_us))
        return d

    def select(self, fmin=None, fmax=None, from_=None, to=None, partial=False):
        """The window --fmin/--fmax (fmin <= f <= fmax) and --from/--to (from_ <= t < to) keep.

        Frequencies are hertz (int) or texts as vlk2csv takes them ("2.4G"); times
        are datetime64, datetime, seconds since the epoch or texts ("2010-01-01T12:00Z").
        partial=True adds the cut last record, as the CSV's last line, when its
        time stamp is whole and some of the window's bins arrived (NaN for the others).
        """
        return Window(self, fmin, fmax, from_, to, partial)

    def amplitudes(self, fmin=None, fmax=None, from_=None, to=None, dtype=np.float64, partial=False):
        """Sweeps x bins of amplitudes in a window; each is the value of the CSV's text of that cell.

        float32 is the float32 nearest to that value (the float64 lies so close to
        the text that rounding it again never differs from rounding the text).
        """
        return self.select(fmin, fmax, from_, to, partial).amplitudes(dtype)

    def to_pandas(self, fmin=None, fmax=None, from_=None, to=None, dtype=np.float64, partial=False):
        """A DataFrame: a UTC time index, a column per bin headed by its frequency in Hz."""
        return self.select(fmin, fmax, from_, to, partial).to_pandas(dtype)

    def to_xarray(self, fmin=None, fmax=None, from_=None, to=None, dtype=np.float64, partial=False):
        """A DataArray with time and frequency (Hz) coordinates."""
        return self.select(fmin, fmax, from_, to, partial).to_xarray(dtype)


def _refuse(option, value, reason):
    raise ValueError("%s %s%s" % (option, _text.display_path(str(value)), reason))


def _frequency(option, value):
    if value is None:
        return None
    if isinstance(value, (int, np.integer)) and not isinstance(value, bool):
        if 0 <= value <= 10 ** 18:
            return int(value), ""
    elif isinstance(value, (float, np.floating)):
        parsed = _text.parse_frequency(repr(float(value)))
        if parsed:
            return parsed
    elif isinstance(value, str):
        parsed = _text.parse_frequency(value)
        if parsed:
            return parsed
    _refuse(option, value, ": give a frequency in hertz, with an optional k, M or G (2400000000, 2400M, 2.4G)")


def _time_us(option, value):
    if value is None:
        return None
    us = None
    if isinstance(value, str):
        us = _text.parse_utc_time(value)
    elif isinstance(value, (int, np.integer)) and not isinstance(value, bool):
        us = _text.parse_utc_time(str(int(value)))
    elif isinstance(value, (float, np.floating)):
        us = _text.parse_utc_time(repr(float(value)))
    elif isinstance(value, _datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(_datetime.timezone.utc).replace(tzinfo=None)
        us = (value - _datetime.datetime(1970, 1, 1)) // _datetime.timedelta(microseconds=1)
    elif isinstance(value, np.datetime64) and not np.isnat(value):
        ns = value.astype("datetime64[ns]").astype(np.int64)
        us = -(-int(ns) // 1000)  # rounded up, as a finer fraction is
    elif type(value).__name__ == "Timestamp":  # pandas
        us = -(-int(value.value) // 1000)
    if us is None:
        _refuse(option, value, ": give a UTC time as 2010-01-01T00:00:10Z (seconds, fraction and Z optional)"
                " or seconds since the epoch")
    return us


class Window:
    """The sweeps and bins a window keeps, and their amplitudes."""

    def __init__(self, recording, fmin, fmax, from_, to, partial):
        lo, hi = _frequency("--fmin", fmin), _frequency("--fmax", fmax)
        if lo is not None and hi is not None and lo > hi:
            raise ValueError("--fmin %s is above --fmax %s" % (fmin, fmax))
        t0, t1 = _time_us("--from", from_), _time_us("--to", to)
        if t0 is not None and t1 is not None and t0 >= t1:
            raise ValueError("--from %s is not before --to %s: the window keeps nothing" % (from_, to))
        min_hz = 0 if lo is None else lo[0] + (1 if lo[1] else 0)
        max_hz = None if hi is None else hi[0]
        self.recording = r = recording
        f = r.frequencies
        keep = f >= min_hz
        if max_hz is not None:
            keep &= f <= max_hz
        kept = np.flatnonzero(keep)
        # The frequencies grow with the bin (or are all equal): the kept bins are one run.
        self.bins = slice(int(kept[0]), int(kept[-1]) + 1) if kept.size else slice(0, 0)
        t0 = _MIN_US if t0 is None else t0
        t1 = _MAX_US if t1 is None else t1
        self.sweeps = slice(None)
        # A band that keeps no bin keeps no sweep either: vlk2csv writes the heading only.
        band = min_hz != 0 or max_hz is not None
        if band and not kept.size:
            self.sweeps = slice(0, 0)
            t0, t1 = _MAX_US, _MIN_US
        elif (t0, t1) != (_MIN_US, _MAX_US):
            t = r.times_us
            inside = (t >= t0) & (t < t1)
            rows = np.flatnonzero(inside)
            # Times that go back (a clock set back) make a window of several runs.
            if rows.size == 0:
                self.sweeps = slice(0, 0)
            elif rows[-1] - rows[0] + 1 == rows.size:
                self.sweeps = slice(int(rows[0]), int(rows[-1]) + 1)
            else:
                self.sweeps = rows
        self.cut = None
        if partial and r.cut_bytes >= TIME_STAMP_SIZE:
            record = bytes(r._cut_record())
            t = int.from_bytes(record[:4], "big") * 1000000 + int.from_bytes(record[4:8], "big")
            arrived = record[TIME_STAMP_SIZE:]
            if t0 <= t < t1 and len(arrived) > self.bins.start and self.bins.stop > self.bins.start:
                self.cut = (t, np.frombuffer(arrived, np.uint8)[self.bins])

    @property
    def raw(self):
        """The whole sweeps' raw bytes of the window: a view of the map where the sweeps are one run."""
        return self.recording.raw[self.sweeps, self.bins]

    @property
    def frequencies(self):
        """The heading frequencies of the window's bins, in Hz."""
        return self.recording.frequencies[self.bins]

    @property
    def times_us(self):
        """The window's sweep times in microseconds since the epoch (the cut record last, if kept)."""
        t = self.recording.times_us[self.sweeps]
        return np.append(t, self.cut[0]) if self.cut else t

    @property
    def times(self):
        """The window's sweep times, UTC, datetime64[us]."""
        return self.times_us.view("datetime64[us]")

    def amplitudes(self, dtype=np.float64):
        """Sweeps x bins of the window's amplitudes, the CSV's values cell for cell."""
        values = self.recording.decode(self.raw, dtype)
        if self.cut:
            row = np.full((1, values.shape[1]), np.nan, dtype=values.dtype)
            cells = self.recording.decode(self.cut[1], dtype)
            row[0, :cells.size] = cells
            values = np.concatenate([values, row])
        return values

    def to_pandas(self, dtype=np.float64):
        """A DataFrame indexed by UTC time, a column per bin headed by its frequency in Hz."""
        import pandas as pd
        index = pd.DatetimeIndex(self.times.astype("datetime64[ns]"), name="time").tz_localize("UTC")
        columns = pd.Index(self.frequencies, name="frequency_hz")
        return pd.DataFrame(self.amplitudes(dtype), index=index, columns=columns)

    def to_xarray(self, dtype=np.float64):
        """A DataArray ("amplitude") over time (UTC) and frequency (Hz)."""
        import xarray as xr
        r = self.recording
        return xr.DataArray(
            self.amplitudes(dtype), dims=("time", "frequency"), name="amplitude",
            coords={"time": ("time", self.times.astype("datetime64[ns]"), {"long_name": "sweep time (UTC)"}),
                    "frequency": ("frequency", self.frequencies, {"units": "Hz", "long_name": "frequency"})},
            attrs={"source": os.path.basename(r.path), "ampOffset": r.ampOffset, "ampRes": r.ampRes,
                   "long_name": "amplitude, (ampOffset + raw * ampRes) / 1000"})


def open(source):  # noqa: A001 (the module's one door, as builtins.open is a file's)
    """Opens a VLK recording: a path (mapped; a pipe is read through) or a binary file
    object such as gzip.open(...), read through; raises VlkError with vlk2csv's reason
    when it refuses the recording."""
    return Recording(source)

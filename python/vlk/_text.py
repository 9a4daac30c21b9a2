"""The texts vlk2csv reads and writes: amplitude cells, times and frequencies
as its options take them, file names as it shows them."""

import math

import numpy as np

HEADER_SIZE = 34
TIME_STAMP_SIZE = 8
SUPPORTED_VERSION = 3
SPREADSHEET_ROWS = 1048576
SPREADSHEET_COLUMNS = 16384

_MAX_HERTZ = 10 ** 18
# 9999-12-31T23:59:59Z, the last second ISO 8601 writes with four digits.
_MAX_SECONDS = 253402300799


def _signed32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value >= 1 << 31 else value


def amplitude_text(amp_offset, amp_res, raw):
    """The CSV cell of one raw byte: (ampOffset + raw * ampRes) / 1000 in single
    precision, with as few decimals as show it exactly (up to 3), else 4."""
    thousandths = _signed32(amp_offset + raw * amp_res)
    x = float(np.float32(thousandths / 1000.0))
    if x == 0.0:
        x = 0.0  # no sign for zero
    for k in range(4):
        # x has at most 24 significant bits and 10**k at most 1000: the product is exact.
        scaled = x * float(10 ** k)
        if scaled == math.trunc(scaled):
            return "%.*f" % (k, x)  # exactly k decimals: nothing is rounded
    # Four decimals, ties away from zero; |x| * 10^4 is exact and below 2^35.
    scaled = abs(x) * 10000.0
    q = int(scaled)
    if scaled - q >= 0.5:
        q += 1
    return "%s%d.%04d" % ("-" if x < 0 else "", q // 10000, q % 10000)


def amplitude_table(amp_offset, amp_res):
    """The 256 cell texts of a recording's scale and their values as float64."""
    texts = [amplitude_text(amp_offset, amp_res, raw) for raw in range(256)]
    return texts, np.array([float(t) for t in texts], dtype=np.float64)


def display_path(path):
    """A file name as vlk2csv shows it: control characters as "?", bytes that are
    no UTF-8 as U+FFFD."""
    if not isinstance(path, bytes):
        import os
        path = os.fsencode(path)
    text = path.decode("utf-8", "replace")
    return "".join("?" if (ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0) else c for c in text)


def days_from_civil(year, month, day):
    """Days from 1970-01-01 to a date of the proleptic Gregorian calendar."""
    year -= month <= 2
    era = year // 400
    yoe = year - era * 400
    doy = (153 * (month + (-3 if month > 2 else 9)) + 2) // 5 + day - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def days_in_month(year, month):
    if month == 2:
        leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
        return 29 if leap else 28
    return 30 if month in (4, 6, 9, 11) else 31


def utc_text(microseconds):
    """Microseconds since the epoch as 2010-01-01T00:00:00.123456Z."""
    seconds, micros = divmod(microseconds, 1000000)
    days, rest = divmod(seconds, 86400)
    # civil_from_days
    z = days + 719468
    era = z // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    day = doy - (153 * mp + 2) // 5 + 1
    month = mp + 3 if mp < 10 else mp - 9
    year = yoe + era * 400 + (month <= 2)
    return "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ" % (
        year, month, day, rest // 3600, rest // 60 % 60, rest % 60, micros)


def _is_digits(s):
    return s != "" and all("0" <= c <= "9" for c in s)


def _microseconds_up(fraction):
    micros = int((fraction[:6]).ljust(6, "0"))
    return micros + (1 if fraction[6:].strip("0") else 0)


def _parse_iso(s):
    def field(width):
        nonlocal s
        if len(s) < width or not _is_digits(s[:width]):
            return None
        value, s = int(s[:width]), s[width:]
        return value

    def take(c):
        nonlocal s
        if s[:1] != c:
            return False
        s = s[1:]
        return True

    year = field(4)
    if year is None or not take("-"):
        return None
    month = field(2)
    if month is None or not take("-"):
        return None
    day = field(2)
    if day is None or not 1 <= month <= 12 or not 1 <= day <= days_in_month(year, month):
        return None
    hour = minute = second = micros = 0
    if s:
        if not take("T") and not take(" "):
            return None
        hour = field(2)
        if hour is None or not take(":"):
            return None
        minute = field(2)
        if minute is None:
            return None
        if take(":"):
            second = field(2)
            if second is None:
                return None
            if take("."):
                digits = len(s) - len(s.lstrip("0123456789"))
                if digits == 0:
                    return None
                micros = _microseconds_up(s[:digits])
                s = s[digits:]
        take("Z")
        if s or hour > 23 or minute > 59 or second > 59:
            return None
    days = days_from_civil(year, month, day)
    return (days * 86400 + hour * 3600 + minute * 60 + second) * 1000000 + micros


def _parse_epoch(s):
    whole, dot, fraction = s.partition(".")
    if not _is_digits(whole) or int(whole) >= 1 << 63 or int(whole) > _MAX_SECONDS:
        return None
    micros = 0
    if dot:
        if not _is_digits(fraction):
            return None
        micros = _microseconds_up(fraction)
    return int(whole) * 1000000 + micros


def parse_utc_time(text):
    """Microseconds since the epoch of a time as --from and --to read it, rounded
    up to a whole microsecond; None when malformed."""
    # Seconds since the epoch have no "-"; a date always has one.
    return _parse_epoch(text) if "-" not in text else _parse_iso(text)


def parse_frequency(text):
    """(whole hertz, decimals of a hertz without trailing zeros) of a frequency as
    --fmin and --fmax read it ("2.4G", "2400M", "100kHz"); None when malformed."""
    if text.endswith("Hz"):
        text = text[:-2]
    scale = {"k": 3, "M": 6, "G": 9}.get(text[-1:], 0)
    if scale:
        text = text[:-1]
    whole, dot, decimals = text.partition(".")
    if (not whole and not decimals) or (whole and not _is_digits(whole)) or (decimals and not _is_digits(decimals)):
        return None
    digits = whole + decimals
    point = len(whole) + scale
    digits = digits.ljust(point, "0")
    hertz = digits[:point].lstrip("0")
    fraction = digits[point:].rstrip("0")
    if len(hertz) > 19:
        return None
    value = int(hertz) if hertz else 0
    if value >= 1 << 64 or value > _MAX_HERTZ or (value == _MAX_HERTZ and fraction):
        return None
    return value, fraction

"""vlk2csv's workbooks read back by openpyxl, a reader that shares no code with
the writer: for a table of recordings and options, every cell of every sheet
against the CSV vlk2csv writes with the same options (numbers equal to the
CSV's text, shown with its decimals; dates to the millisecond; microseconds
exact), the sheets' names, frozen panes and split, the title; and the runs
that write no workbook.
Usage: check_workbook.py VLK2CSV WORK_DIR"""
import csv
import datetime
import os
import re
import struct
import subprocess
import sys
import zipfile

import openpyxl

vlk2csv, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)
os.chdir(work)
failures = []


def fail(text):
    failures.append(text)
    print("FAILED:", text)


def recording(name, bins, stamps, amp_offset=-120000, amp_res=500, start_khz=2400000, res_hz=100000,
              cut=0, seed=1):
    """A version 3 recording: stamps are (seconds, microseconds) as stored."""
    header = struct.pack(">IHIIHii", 3, 1, start_khz, res_hz, bins, amp_offset, amp_res) + bytes(10)
    body = bytearray()
    state = seed
    for seconds, micros in stamps:
        body += struct.pack(">II", seconds, micros)
        for _ in range(bins):
            state = (state * 1103515245 + 12345) % 2**31
            body.append(state >> 23)
    data = header + bytes(body)
    with open(name + ".vlk", "wb") as f:
        f.write(data[:len(data) - cut] if cut else data)


def run(*args):
    return subprocess.run([vlk2csv, "-q", *args], capture_output=True, text=True)


EPOCH = datetime.datetime(1970, 1, 1)


def date_of(seconds, micros):
    """The date a workbook shows: the time cut to the millisecond."""
    seconds += micros // 1000000
    return EPOCH + datetime.timedelta(seconds=seconds, milliseconds=micros % 1000000 // 1000)


def number_format(text):
    """General where it shows the text as it is (short, no trailing zero), else the text's decimals."""
    decimals = len(text.split(".")[1]) if "." in text else 0
    if len(text) <= 9 and (decimals == 0 or not text.endswith("0")):
        return "General"
    return "0" + ("." + "0" * decimals if decimals else "")


def check(name, options, rows_per_sheet=1048575):
    label = name + " " + " ".join(options)
    csv_name, book_name = name + ".csv", name + ".xlsx"
    split = options.index("--split-rows") if "--split-rows" in options else len(options)
    done = run(name + ".vlk", "-o", csv_name, *options[:split], *options[split + 2:])
    if done.returncode != 0:
        return fail(f"{label}: the CSV was not written: {done.stderr}")
    with open(csv_name, newline="") as f:
        lines = list(csv.reader(f))
    done = run(name + ".vlk", "-o", book_name, *options)
    if done.returncode != 0:
        return fail(f"{label}: exit status {done.returncode}: {done.stderr}")
    raw = "--time" not in options or options[options.index("--time") + 1] == "raw"
    time_fields = 2 if raw else 1
    book = openpyxl.load_workbook(book_name)
    if book.properties.title != name + ".vlk":
        fail(f"{label}: title {book.properties.title!r}")
    heading = (["Time (UTC)", "Secnds since EPOCH", "Microseconds"] if raw else ["Time (UTC)", "Microseconds"])
    time_columns = len(heading)
    heading += [int(t) if t.isdigit() else t for t in lines[0][time_fields:]]
    data = lines[1:]
    expected_sheets = max(1, -(-len(data) // rows_per_sheet))
    if len(book.worksheets) != expected_sheets:
        return fail(f"{label}: {len(book.worksheets)} sheets for {len(data)} lines, not {expected_sheets}")
    line = 0
    for sheet in book.worksheets:
        rows = list(sheet.iter_rows())
        first = line + 1
        if [c.value for c in rows[0]] != heading:
            fail(f"{label}: heading of {sheet.title}: {[c.value for c in rows[0]][:6]}")
        want_title = f"Lines {first}" + (f"-{first + len(rows) - 2}" if len(rows) > 2 else "")
        if sheet.title != want_title:
            fail(f"{label}: sheet {sheet.title!r}, not {want_title!r}")
        corner = openpyxl.utils.get_column_letter(time_columns + 1) + "2"
        if sheet.freeze_panes != corner:
            fail(f"{label}: {sheet.title} frozen at {sheet.freeze_panes}, not {corner}")
        if len(rows) - 1 > rows_per_sheet:
            fail(f"{label}: {sheet.title} has {len(rows) - 1} lines")
        for row in rows[1:]:
            fields = data[line]
            line += 1
            where = f"{label}: {sheet.title} line {line}"
            values = [c.value for c in row]
            if raw:
                seconds = int(fields[0])
                micros = int(fields[1]) if len(fields) > 1 and fields[1] != "" else None
                want = [date_of(seconds, micros) if micros is not None else None, seconds, micros]
            else:
                text = fields[0]
                moment = datetime.datetime.strptime(text[:19], "%Y-%m-%d" + text[10] + "%H:%M:%S")
                micros = int(text[20:26])
                want = [moment + datetime.timedelta(milliseconds=micros // 1000), micros]
            if values[:time_columns] != want[:time_columns] and not (want[2:] == [None] and values[:2] == want[:2]):
                fail(f"{where}: time {values[:time_columns]} for {fields[:time_fields]}")
                continue
            if row[0].value is not None and row[0].number_format != "yyyy-mm-dd hh:mm:ss.000":
                fail(f"{where}: date shown as {row[0].number_format}")
            texts = [t for t in fields[time_fields:] if t != ""]
            cells = row[time_columns:]
            while cells and cells[-1].value is None:
                cells = cells[:-1]
            if len(cells) != len(texts):
                fail(f"{where}: {len(cells)} cells for {len(texts)} fields")
                continue
            for cell, text in zip(cells, texts):
                if float(cell.value) != float(text) or cell.number_format != number_format(text):
                    fail(f"{where}: {cell.value!r} shown as {cell.number_format} for {text}")
                    break
    if line != len(data):
        fail(f"{label}: {line} lines in the sheets for {len(data)} in the CSV")


# Stamps: a second's microseconds at both ends, stored microseconds of a
# million and more (they carry), the last millisecond of a day, the last
# second a stamp holds.
stamps = [(1262304000 + k // 3, k * 333333 % 1000000) for k in range(30)]
stamps += [(1262390399, 999999), (1262390399, 999600), (1262390400, 1000000), (1262390400, 4294967295),
           (4294967295, 999999), (4294967295, 0)]
recording("plain", 9, stamps)
recording("odd", 7, stamps, amp_offset=-100001, amp_res=333, seed=2)  # four decimals
recording("wide", 300, stamps[:12], amp_offset=2147483000, amp_res=7, seed=3)  # wrapping amplitudes
recording("cut", 6, stamps[:8], cut=3)    # the last record cut inside its amplitudes
recording("cutstamp", 6, stamps[:8], cut=10)  # cut inside the microseconds
cases = [
    ("plain", []),
    ("plain", ["--time", "iso"]),
    ("plain", ["--time", "sheet", "--layout", "long"]),
    ("odd", ["--every", "4", "--reduce", "mean"]),
    ("odd", ["--every", "3", "--reduce", "min", "--time", "iso"]),
    ("odd", ["--fmin", "2400.1M", "--fmax", "2400.4M", "--from", "1262304003", "--to", "1262304007"]),
    ("wide", []),
    ("cut", []),
    ("cut", ["--time", "iso"]),
    ("cutstamp", []),
    ("cut", ["--layout", "long"]),
]
for name, options in cases:
    check(name, options)
for rows in (1, 5, 36):
    check("plain", ["--split-rows", str(rows), "--time", "sheet"], rows)
check("plain", ["--split-rows", "7", "--layout", "long"], 7)

# A table wider than a sheet: column parts of a sheet's columns, each with the
# time columns, band by band of lines, each sheet named after its lines and bins.
def check_parts(name, options, rows_per_sheet, bins_per_sheet):
    label = name + " " + " ".join(options)
    run(name + ".vlk", "-o", name + ".csv", *options)
    with open(name + ".csv", newline="") as f:
        lines = list(csv.reader(f))
    done = run(name + ".vlk", "-o", name + ".xlsx", "--split-rows", str(rows_per_sheet), *options)
    if done.returncode != 0:
        return fail(f"{label}: exit status {done.returncode}: {done.stderr}")
    book = openpyxl.load_workbook(name + ".xlsx", read_only=True)
    bins = len(lines[0]) - 2
    bands = -(-(len(lines) - 1) // rows_per_sheet)
    parts = -(-bins // bins_per_sheet)
    titles = []
    for band in range(bands):
        first = band * rows_per_sheet + 1
        for part in range(parts):
            # A cut last line is left out of the parts none of whose cells arrived.
            present = [n for n, f in enumerate(lines[1:], 1) if any(t != "" for t in f[2 + part * bins_per_sheet:])]
            last = min((band + 1) * rows_per_sheet, present[-1])
            if last >= first:
                titles.append(f"L{first}-{last} B{part * bins_per_sheet + 1}-{min((part + 1) * bins_per_sheet, bins)}")
    if [s.title for s in book.worksheets] != titles:
        return fail(f"{label}: sheets {[s.title for s in book.worksheets]}, not {titles}")
    for sheet in book.worksheets:
        first, part = (int(n) for n in re.match(r"L(\d+)-\d+ B(\d+)", sheet.title).groups())
        band, part = (first - 1) // rows_per_sheet, (part - 1) // bins_per_sheet
        low, high = part * bins_per_sheet, min((part + 1) * bins_per_sheet, bins)
        rows = list(sheet.iter_rows(values_only=True))
        if list(rows[0][3:]) != [int(t) for t in lines[0][2 + low:2 + high]]:
            fail(f"{label}: heading of {sheet.title}")
        for i, row in enumerate(rows[1:]):
            fields = lines[1 + band * rows_per_sheet + i]
            if list(row[1:3]) != [int(fields[0]), int(fields[1])]:
                fail(f"{label}: {sheet.title} line {i + 1}: time {row[:3]}")
                break
            texts = [t for t in fields[2 + low:2 + high] if t != ""]
            cells = [v for v in row[3:] if v is not None]
            if [float(t) for t in texts] != [float(v) for v in cells]:
                fail(f"{label}: {sheet.title} line {i + 1}: cells differ")
                break


recording("twoparts", 16382, stamps[:5], cut=5)  # the last sweep cut inside the second part
check_parts("twoparts", [], 3, 16381)
recording("threeparts", 32770, stamps[:4], seed=4)
check_parts("threeparts", ["--fmin", "2400.5M"], 3, 16381)

# --format xlsx writes a workbook whatever the name, and to standard output;
# --format csv writes CSV whatever the name; the same table gives the same bytes.
run("plain.vlk", "-o", "named.xlsx")
done = subprocess.run([vlk2csv, "-q", "--format", "xlsx", "plain.vlk", "-o", "-"], capture_output=True)
with open("named.xlsx", "rb") as f:
    if done.returncode != 0 or done.stdout != f.read():
        fail("--format xlsx -o - is not the workbook of -o named.xlsx")
run("twoparts.vlk", "-o", "twoparts.xlsx")
done = subprocess.run([vlk2csv, "-q", "--format", "xlsx", "twoparts.vlk", "-o", "-"], capture_output=True)
with open("twoparts.xlsx", "rb") as f:
    if done.returncode != 0 or done.stdout != f.read():
        fail("a table of two parts to standard output is not the workbook of -o twoparts.xlsx")
run("plain.vlk", "-o", "plain.csv")
run("--format", "csv", "plain.vlk", "-o", "text.xlsx")
with open("text.xlsx", "rb") as f, open("plain.csv", "rb") as g:
    if f.read() != g.read():
        fail("--format csv -o text.xlsx is not the CSV")
run("--format", "xlsx", "plain.vlk")
if not zipfile.is_zipfile("plain.xlsx"):
    fail("--format xlsx without -o does not write plain.xlsx beside the recording")
with zipfile.ZipFile("named.xlsx") as z:
    if any(i.date_time != (1980, 1, 1, 0, 0, 0) for i in z.infolist()) or z.testzip() is not None:
        fail("the zip's entries are not all of 1980-01-01 with good checksums")

# Runs that write no workbook: each says why, exits 1 (2 for a usage error),
# and leaves what the output held.
recording("nobins", 0, stamps[:3])
recording("nosweeps", 4, [])
with open("bad.vlk", "wb") as f:
    f.write(struct.pack(">I", 4) + bytes(40))
refusals = [
    (["plain.vlk", "--fmin", "3G"], 1, "3000000000 Hz"),
    (["plain.vlk", "--to", "1970-01-02"], 1, "1970-01-02"),
    (["nobins.vlk"], 1, "no cells"),
    (["nosweeps.vlk"], 1, "no cells"),
    (["bad.vlk"], 1, "bad.vlk"),
    (["plain.vlk", "--split-rows", "1048576"], 2, "--split-rows"),
    (["plain.vlk", "--format", "ods"], 2, "--format"),
]
for args, status, reason in refusals:
    with open("keep.xlsx", "wb") as f:
        f.write(b"old")
    done = subprocess.run([vlk2csv, *args, "-o", "keep.xlsx"], capture_output=True, text=True)
    with open("keep.xlsx", "rb") as f:
        kept = f.read() == b"old"
    if done.returncode != status or reason not in done.stderr or not kept:
        fail(f"{' '.join(args)}: status {done.returncode}, kept {kept}: {done.stderr.strip()[-200:]}")
    if reason in ("no cells", "3000000000 Hz", "1970-01-02") and "no workbook" not in done.stderr:
        fail(f"{' '.join(args)}: does not say that no workbook was written: {done.stderr.strip()[-200:]}")
leftovers = [n for n in os.listdir(".") if n.startswith(".") and "keep" in n]
if leftovers:
    fail(f"temporary files left: {leftovers}")

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("every cell of every workbook is the CSV's")

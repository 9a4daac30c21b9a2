"""vlk2csv's workbooks opened by LibreOffice Calc headless, with no import
options: every sheet exported as CSV shows each cell as vlk2csv's CSV writes
it (the numbers with their decimals, the dates to the millisecond), and the
workbook saved as ODS keeps the dates typed as dates.
Usage: check_workbook_libreoffice.py VLK2CSV VLKGEN WORK_DIR"""
import csv
import datetime
import glob
import os
import re
import shutil
import subprocess
import sys
import zipfile

vlk2csv, vlkgen, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.chdir(work)
# LibreOffice keeps a profile in HOME: a fresh one here, never the user's.
os.environ["HOME"] = os.path.join(work, "home")
failures = []


def fail(text):
    failures.append(text)
    print("FAILED:", text)


def soffice(*args):
    done = subprocess.run(["soffice", "--headless", "--norestore", *args], capture_output=True, text=True,
                          timeout=300)
    if done.returncode != 0:
        fail(f"soffice {' '.join(args)}: {done.stderr}")


subprocess.run([vlkgen, "--bins", "40", "--sweeps", "25", "--interval-us", "123457", "--amp-step", "333",
                "--amp-offset", "-100001", "--cut", "7", "rec.vlk"], check=True)
cases = {
    "raw": [],
    "iso": ["--time", "iso", "--every", "2", "--reduce", "mean"],
    "long": ["--layout", "long", "--time", "sheet", "--fmax", "2400.5M"],
}
EPOCH = datetime.datetime(1970, 1, 1)
for name, options in cases.items():
    subprocess.run([vlk2csv, "-q", "rec.vlk", "-o", name + ".csv", *options], check=True)
    subprocess.run([vlk2csv, "-q", "rec.vlk", "-o", name + ".xlsx", "--split-rows", "10", *options], check=True)
    with open(name + ".csv", newline="") as f:
        lines = list(csv.reader(f))
    os.makedirs(name, exist_ok=True)
    # Tokens of the CSV filter: 9 the cells as shown, 12 (-1) every sheet, each into NAME-SHEET.csv.
    soffice("--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,false,true,false,false,-1",
            "--outdir", name, name + ".xlsx")
    sheets = sorted(glob.glob(f"{name}/{name}-Lines *.csv"), key=lambda p: int(re.search(r"Lines (\d+)", p)[1]))
    want_sheets = -(-(len(lines) - 1) // 10)
    if len(sheets) != want_sheets:
        fail(f"{name}: LibreOffice wrote {len(sheets)} sheets, not {want_sheets}")
        continue
    raw = name == "raw"
    data = iter(lines[1:])
    for sheet in sheets:
        with open(sheet, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        wrong = False
        for row in rows[1:]:
            fields = next(data)
            if raw:
                seconds, micros = int(fields[0]), int(fields[1])
                shown = EPOCH + datetime.timedelta(seconds=seconds, milliseconds=micros // 1000)
                want = [shown.strftime("%Y-%m-%d %H:%M:%S.") + f"{shown.microsecond // 1000:03d}"] + fields
            else:
                want = [fields[0][:10] + " " + fields[0][11:23], str(int(fields[0][20:26]))] + fields[1:]
            want = [w for w in want if w != ""]
            row = [r for r in row if r != ""]
            if row != want and not wrong:
                fail(f"{sheet}: {row[:6]} for {want[:6]}")
                wrong = True
    soffice("--convert-to", "ods", "--outdir", name, name + ".xlsx")
    with zipfile.ZipFile(f"{name}/{name}.ods") as ods:
        content = ods.read("content.xml").decode()
    if 'office:value-type="date"' not in content or 'office:value-type="float"' not in content:
        fail(f"{name}.ods: the dates or the numbers are not typed")
if failures:
    sys.exit(1)
print("LibreOffice Calc shows every sheet as the CSV")

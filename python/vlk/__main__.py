"""python -m vlk info [--json] FILE...: what vlk2csv --info [--json] prints (- is standard input)."""

import os
import sys
import warnings

from . import _text
from ._recording import Recording, VlkError


def _info_lines(info):
    lines = ["file: " + _text.display_path(info["file"])]
    for key in ("fileVersion", "deviceVersion", "frequencyOffsetKHz", "frequencyResHz", "binCount",
                "ampOffset", "ampRes", "fileSize", "sweeps"):
        lines.append("%s: %d" % (key, info[key]))
    lines.append("firstSweep: %s" % (info["firstSweep"] or "none"))
    lines.append("lastSweep: %s" % (info["lastSweep"] or "none"))
    if info["lastRecordCut"]:
        lines.append("lastRecordCut: yes, %d of %d bytes" % (info["cutBytes"], info["recordSize"]))
    else:
        lines.append("lastRecordCut: no")
    lines.append("csvLines: %d" % info["csvLines"])
    lines.append("csvColumns: %d" % info["csvColumns"])
    lines.append("fitsSpreadsheet: %s" % ("yes" if info["fitsSpreadsheet"] else "no"))
    for key in ("timeBreaks", "gapThresholdUs", "longestGapUs", "stepsBack", "largestStepBackUs"):
        lines.append("%s: %s" % (key, "none" if info[key] is None else info[key]))
    return lines


def _json_string(text):
    # As vlk2csv writes it: only '"', '\\' and control characters escaped, UTF-8 as it is.
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\u%04x" % ord(c))
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def _json_line(info):
    def value(v):
        if v is None:
            return "null"
        if isinstance(v, bool):
            return "true" if v else "false"
        return _json_string(v) if isinstance(v, str) else str(v)
    fields = ["file", "fileVersion", "deviceVersion", "frequencyOffsetKHz", "frequencyResHz", "binCount", "ampOffset",
              "ampRes", "fileSize", "sweeps", "firstSweep", "lastSweep", "lastRecordCut", "cutBytes", "recordSize",
              "csvLines", "csvColumns", "fitsSpreadsheet", "timeBreaks", "gapThresholdUs", "longestGapUs", "stepsBack",
              "largestStepBackUs"]
    name = info["file"]
    raw = os.fsencode(name) if isinstance(name, str) else name
    items = [(k, info[k]) for k in fields]
    items[0] = ("file", raw.decode("utf-8", "replace"))
    return "{" + ",".join('"%s":%s' % (k, value(v)) for k, v in items) + "}"


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    json = len(argv) > 1 and argv[1] == "--json"
    paths = argv[2:] if json else argv[1:]
    if not argv or argv[0] != "info" or not paths:
        print("usage: python -m vlk info [--json] FILE...", file=sys.stderr)
        return 2
    status = 0
    first = True
    for path in paths:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # --info reports a cut record in its own line
                with Recording(sys.stdin.buffer if path == "-" else path) as rec:
                    info = rec.info()
                info["file"] = path
        except (VlkError, OSError) as e:
            print("vlk: %s" % (e if isinstance(e, VlkError) else "%s: %s" % (_text.display_path(path), e.strerror)),
                  file=sys.stderr)
            status = 1
            continue
        if json:
            print(_json_line(info))
            continue
        if not first:
            print()
        first = False
        print("\n".join(_info_lines(info)))
    return status


if __name__ == "__main__":
    sys.exit(main())

"""python -m vlk info FILE...: what vlk2csv --info prints."""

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
    return lines


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if len(argv) < 2 or argv[0] != "info":
        print("usage: python -m vlk info FILE...", file=sys.stderr)
        return 2
    status = 0
    first = True
    for path in argv[1:]:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # --info reports a cut record in its own line
                with Recording(path) as rec:
                    info = rec.info()
        except (VlkError, OSError) as e:
            print("vlk: %s" % (e if isinstance(e, VlkError) else "%s: %s" % (_text.display_path(path), e.strerror)),
                  file=sys.stderr)
            status = 1
            continue
        if not first:
            print()
        first = False
        print("\n".join(_info_lines(info)))
    return status


if __name__ == "__main__":
    sys.exit(main())

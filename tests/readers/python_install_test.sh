#!/usr/bin/env bash
# pip installs python/ with no index (the build backend from Debian's own
# packages), and the installed package prints what vlk2csv --info prints.
#   python_install_test.sh PYTHON3 PYTHON_SOURCE VLK2CSV RECORDING
set -euo pipefail
python=$1 source=$2 vlk2csv=$3 recording=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# pip builds in the source folder: a copy keeps the tree clean.
cp -r "$source" "$work/src"
"$python" -m pip install --quiet --no-build-isolation --no-index --no-deps --disable-pip-version-check --root-user-action=ignore \
  --target "$work/site" "$work/src"
[ -f "$work/site/vlk/__init__.py" ] || { echo "python_install_test: vlk was not installed" >&2; exit 1; }
cd "$work"   # not beside the source
PYTHONPATH=$work/site "$python" -m vlk info "$recording" >ours.txt
"$vlk2csv" --info "$recording" >theirs.txt
diff theirs.txt ours.txt
PYTHONPATH=$work/site "$python" -c 'import vlk, sys; r = vlk.open(sys.argv[1]); assert vlk.__file__.startswith(sys.argv[2]); print(r.amplitudes().tolist())' \
  "$recording" "$work/site"

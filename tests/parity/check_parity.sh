#!/usr/bin/env bash
# The parity check: one generated corpus through the POSIX shared library and
# through sqlglean.dll under Wine, the two outputs compared byte for byte.
#   check_parity.sh POSIX_RUNNER WINDOWS_RUNNER_EXE WORK_DIR [WINE]
# WINE is the loader for the runner's width (default: wine); Wine's
# environment (WINEPREFIX and the rest) comes from the caller.
set -euo pipefail

posix_runner=$(realpath "$1")
windows_runner=$(realpath "$2")
work=$3
wine=${4:-wine}
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
cd "$work"
python3 "$here/generate_corpus.py" corpus.txt
# Both sides read the same locale: an English one, where Wine's CompareStringA
# and the POSIX build's column order are meant to agree.
LC_ALL=C.UTF-8 "$posix_runner" corpus.txt posix.out
LC_ALL=C.UTF-8 "$wine" "$windows_runner" corpus.txt windows.out </dev/null
python3 "$here/compare_outputs.py" corpus.txt posix.out windows.out

#!/usr/bin/env bash
# The 32-bit Windows DLL, end to end on Linux: cross-builds siebtidy.dll with
# mingw-w64 (preset windows, build/windows), checks its export table and
# calling convention from the file, runs the Windows host tests under Wine,
# and compares a generated corpus through the DLL and through the POSIX
# library (the release preset's parity runner) byte for byte.
#
#   scripts/test-windows.sh
#
# Exit status: 0 everything ran and passed; 1 a failure; 3 the DLL was built
# and its exports checked, but this machine cannot run 32-bit programs, so
# the host tests and the parity check were skipped (the reason is printed).
# With SIEBTIDY_REQUIRE_WINE=1 that skip is a failure (status 1), for
# machines that must prove the DLL.
#
# Installs nothing: scripts/setup.sh does. Wine runs headless in a temporary
# prefix that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "test-windows: '$tool' is missing (scripts/setup.sh installs it)" >&2
      exit 1
    fi
  done
}
need i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump cmake ninja python3

echo "==== Windows build (preset windows, build/windows)"
scripts/build.sh windows

echo "==== export table and calling convention (read from the file)"
ctest --preset windows-static

if ! reason=$(scripts/can-run-32bit.sh); then
  message="skipped the Windows host tests and the parity check: $reason"
  if [[ ${SIEBTIDY_REQUIRE_WINE:-0} == 1 ]]; then
    echo "test-windows: SIEBTIDY_REQUIRE_WINE=1, but this machine cannot run the DLL: $reason" >&2
    exit 1
  fi
  echo "test-windows: $message"
  exit 3
fi
need wine wineboot wineserver

echo "==== POSIX parity runner (preset release)"
scripts/build.sh release parity_runner

# Wine: its own prefix, no display, no prompts to install Mono or Gecko, and
# an English user locale (LC_ALL), under which the POSIX column order is
# meant to match CompareStringA.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/siebtidy-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# Wine's server keeps its socket in a directory named after the prefix's
# device and inode, which it leaves behind.
server_dir="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  local dir
  for dir in "${TMPDIR:-/tmp}"/wine-*/"$server_dir" "${TMPDIR:-/tmp}/.wine-$(id -u)/$server_dir"; do
    if [[ -d $dir ]]; then
      rm -rf "$dir"
      rmdir "$(dirname "$dir")" 2>/dev/null || true
    fi
  done
}
trap cleanup EXIT

echo "==== Wine prefix ($WINEPREFIX)"
start=$SECONDS
if ! wineboot -i </dev/null >/dev/null 2>&1; then
  echo "test-windows: Wine could not create its prefix (wineboot -i failed)" >&2
  exit 1
fi
echo "created in $((SECONDS - start)) s"

echo "==== host tests, export table and parity under Wine"
ctest --preset windows --parallel "$(nproc)" </dev/null
echo "==== Windows tests passed"

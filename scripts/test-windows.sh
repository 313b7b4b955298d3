#!/usr/bin/env bash
# The Windows DLL, end to end on Linux. Every machine cross-builds the 32-bit
# sqlglean.dll with mingw-w64 (preset windows, build/windows) and checks its
# export table, ordinals and stdcall returns from the file. Then the Windows
# host tests and the byte-for-byte parity check with the POSIX build run
# under Wine, in one of two modes (scripts/windows-mode.sh chooses):
#
#   32  the 32-bit DLL and host under 32-bit Wine, where the kernel can run
#       32-bit programs: the whole suite.
#   64  the same sources built for 64-bit Windows (preset windows64,
#       build/windows64) under 64-bit Wine, where it cannot: every host test
#       but the few that only the 32-bit build has (the stdcall stack probe,
#       the fs:[0] frame handler, taking the whole address space).
#
#   scripts/test-windows.sh
#
# SQLGLEAN_WINDOWS=64 forces the 64-bit mode on a machine that could run
# both, so that the fallback itself is tested; SQLGLEAN_WINDOWS=32 requires
# the 32-bit one. SQLGLEAN_REQUIRE_WINE=1 means the 32-bit host tests must
# run: it fails where they cannot, and adds them to a forced 64-bit run.
#
# Exit status: 0 everything ran and passed; 1 a failure. The last lines,
# "test-windows: summary: ...", name each stage and how it ran.
#
# Installs nothing: scripts/setup.sh does. Wine runs headless in a temporary
# prefix of the mode's width that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

summary=()
finish() {
  local line
  for line in "${summary[@]}"; do echo "test-windows: summary: $line"; done
}
trap finish EXIT

need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "test-windows: '$tool' is missing (scripts/setup.sh installs it)" >&2
      exit 1
    fi
  done
}

if ! chosen=$(scripts/windows-mode.sh); then
  echo "test-windows: $chosen" >&2
  exit 1
fi
mode=${chosen%%$'\t'*}
why_64=${chosen#*$'\t'}
runs=("$mode")
if [[ ${SQLGLEAN_REQUIRE_WINE:-0} == 1 && $mode == 64 ]]; then
  if ! reason=$(scripts/can-run-32bit.sh); then
    echo "test-windows: SQLGLEAN_REQUIRE_WINE=1, but this machine cannot run the 32-bit DLL: $reason" >&2
    summary+=("not run  32-bit Windows host tests and parity check: $reason (SQLGLEAN_REQUIRE_WINE=1)")
    exit 1
  fi
  runs=(32 64)
fi

need i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump cmake ninja python3
echo "==== Windows build, 32-bit (preset windows, build/windows)"
scripts/build.sh windows
echo "==== 32-bit DLL: export table, ordinals and stdcall returns (read from the file)"
ctest --preset windows-static
summary+=("ran      32-bit DLL built; export table, ordinals and stdcall returns checked from the file")

echo "==== POSIX parity runner (preset release)"
scripts/build.sh release parity_runner

# Wine: no display, no prompts to install Mono or Gecko, and an English user
# locale (LC_ALL), under which the POSIX column order is meant to match
# CompareStringA.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
prefixes=()
cleanup() {
  local prefix dir server_dir
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
    # Wine's server keeps its socket in a directory named after the prefix's
    # device and inode, which it leaves behind.
    server_dir="server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")"
    rm -rf "$prefix"
    for dir in "${TMPDIR:-/tmp}"/wine-*/"$server_dir" "${TMPDIR:-/tmp}/.wine-$(id -u)/$server_dir"; do
      if [[ -d $dir ]]; then
        rm -rf "$dir"
        rmdir "$(dirname "$dir")" 2>/dev/null || true
      fi
    done
  done
  finish
}
trap cleanup EXIT

# test_names PRESET: the names of a configured build's tests, sorted.
test_names() {
  ctest --preset "$1" -N | sed -n 's/^ *Test *#[0-9]*: \(windows_host\.\)\{0,1\}//p' | sort
}

# run_under_wine WIDTH: the host tests and the parity check of one width.
run_under_wine() {
  local width=$1 preset loader
  if [[ $width == 32 ]]; then
    preset=windows
    need wine wineboot wineserver
    loader=wine
    export WINEARCH=win32
    unset WINELOADER
  else
    preset=windows64
    need x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wineserver
    loader=/usr/lib/wine/wine64
    if [[ ! -x $loader ]]; then
      echo "test-windows: 64-bit Wine ($loader) is missing (scripts/setup.sh installs it)" >&2
      exit 1
    fi
    export WINEARCH=win64 WINELOADER=$loader
    echo "==== Windows build, 64-bit (preset windows64, build/windows64)"
    scripts/build.sh windows64
  fi

  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/sqlglean-wine$width.XXXXXX")
  export WINEPREFIX
  prefixes+=("$WINEPREFIX")
  echo "==== Wine prefix, $width-bit ($WINEPREFIX)"
  local start=$SECONDS
  if ! "$loader" wineboot -i </dev/null >/dev/null 2>&1; then
    echo "test-windows: Wine could not create its $width-bit prefix (wineboot -i failed)" >&2
    exit 1
  fi
  echo "created in $((SECONDS - start)) s"

  echo "==== $width-bit host tests, export table and parity under Wine (preset $preset)"
  local log status=0 count
  log=$(mktemp)
  ctest --preset "$preset" --parallel "$(nproc)" </dev/null | tee "$log" || status=$?
  count=$(sed -n 's/^.*tests passed, [0-9]* tests failed out of \([0-9]*\)$/\1/p' "$log")
  rm -f "$log"
  local how="under $loader"
  [[ $width == 64 ]] && how+=" ($why_64)"
  if ((status != 0)); then
    summary+=("failed   $width-bit Windows host tests and parity check, $how")
    exit "$status"
  fi
  local line="ran      $width-bit Windows host tests and parity check ($count tests), $how"
  if [[ $width == 64 ]]; then
    # The tests the 32-bit build has and this one has not.
    line+="; 32-bit only, not run here: $(comm -23 <(test_names windows) <(test_names windows64) |
      paste -sd, | sed 's/,/, /g')"
  fi
  summary+=("$line")
}

for width in "${runs[@]}"; do run_under_wine "$width"; done
if [[ ${runs[*]} != *32* ]]; then
  summary+=("not run  32-bit Windows host tests: $why_64")
fi
echo "==== Windows tests passed"

#!/usr/bin/env bash
# The 32-bit Windows DLL, end to end on Linux: cross-builds siebtidy.dll with
# mingw-w64 (build/windows), checks its export table, runs the Windows host
# tests under Wine, and compares a generated corpus through the DLL and
# through the POSIX library byte for byte.
#
#   scripts/test-windows.sh [POSIX_BUILD_DIR]
#
# POSIX_BUILD_DIR: a POSIX build whose parity runner to use (build/release
# after scripts/build.sh release); by default build/windows-posix is
# configured and only the parity runner is built there.
#
# Installs nothing: the packages are listed in docs/windows-dll.md. Wine runs
# headless in a temporary prefix that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine wineboot wineserver \
            cmake ninja python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-windows: '$tool' is missing (see docs/windows-dll.md)" >&2
    exit 1
  fi
done

posix_build=${1:-build/windows-posix}
if [[ ! -f "$posix_build/build.ninja" ]]; then
  cmake -S . -B "$posix_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSIEBTIDY_WERROR=ON \
        -DSIEBTIDY_BUILD_BENCH=OFF
fi
echo "==== POSIX parity runner ($posix_build)"
cmake --build "$posix_build" --target parity_runner
posix_runner=$(realpath "$posix_build/tests/parity/parity_runner")

echo "==== Windows build (build/windows)"
if [[ ! -f build/windows/build.ninja ]]; then
  cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=Release -DSIEBTIDY_WERROR=ON
fi
# The parity check becomes a CTest of the Windows build once it knows the
# POSIX side's runner.
cmake -S . -B build/windows -DSIEBTIDY_POSIX_PARITY_RUNNER="$posix_runner" >/dev/null
cmake --build build/windows --parallel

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
wineboot -i </dev/null >/dev/null 2>&1
echo "created in $((SECONDS - start)) s"

echo "==== host tests, export table and parity under Wine"
ctest --test-dir build/windows --output-on-failure --parallel "$(nproc)" </dev/null
echo "==== Windows tests passed"

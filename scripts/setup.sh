#!/usr/bin/env bash
# Installs what the build and the tests need, with apt-get, when missing.
# Run as root on Debian 12. Safe to run again: it installs only what is missing.
#   scripts/setup.sh         everything the tests need
#   scripts/setup.sh --core  only what building and running the library needs
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config libicu-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev python3
          man-db time)
# The log command's JSON output.
packages+=(nlohmann-json3-dev)
# Compressed logs: the libraries that read them, and the tools that make the
# tests' and benchmarks' compressed fixtures.
packages+=(zlib1g-dev libbz2-dev liblzma-dev libzstd-dev gzip bzip2 xz-utils zstd)
wine_packages=()

if [[ ${1:-} != --core ]]; then
  # The Windows DLL: the mingw-w64 cross-compiler (and its objdump, which
  # checks the export table) on every machine.
  packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686)
  # 32-bit Wine runs what it builds, where the kernel can run 32-bit programs.
  # Elsewhere the i386 packages' own install scripts fail with "Exec format
  # error" and would leave dpkg half-configured, so they are not installed:
  # the same sources are built for 64-bit Windows and run under 64-bit Wine
  # instead (scripts/windows-mode.sh decides, SQLGLEAN_WINDOWS=64 forces it).
  if ! mode=$(scripts/windows-mode.sh); then
    echo "setup: not installing Wine: $mode" >&2
    exit 1
  fi
  mode=${mode%%$'\t'*}
  # SQLGLEAN_REQUIRE_WINE=1 with a forced 64-bit run makes both runs.
  if [[ $mode == 32 ]] ||
     { [[ ${SQLGLEAN_REQUIRE_WINE:-0} == 1 ]] && scripts/can-run-32bit.sh >/dev/null; }; then
    wine_packages=(wine wine32:i386)
    packages+=("${wine_packages[@]}")
  fi
  if [[ $mode == 64 ]]; then
    packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64)
  fi
  # The fuzz targets: clang's libFuzzer and sanitizer run times, and the symbolizer.
  packages+=(clang libclang-rt-14-dev llvm)
  # The log report is opened in headless Chromium by its tests, and driven
  # (its headings and sessions clicked) through chromedriver.
  packages+=(chromium chromium-driver)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: run this script as root, or install them with apt-get" >&2
    exit 1
  fi
  if ((${#wine_packages[@]} > 0)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

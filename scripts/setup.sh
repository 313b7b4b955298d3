#!/usr/bin/env bash
# Installs what the build and the tests need, with apt-get, when missing.
# Run as root on Debian 12. Safe to run again: it installs only what is missing.
#   scripts/setup.sh         everything the tests need
#   scripts/setup.sh --core  only what building and running the library needs
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libicu-dev libgtest-dev libgmock-dev libbenchmark-dev python3
          man-db time)

if [[ ${1:-} != --core ]]; then
  # The Windows DLL: the mingw-w64 cross-compiler, and 32-bit Wine to run what it builds.
  packages+=(g++-mingw-w64-i686-posix wine wine32:i386)
  # The fuzz targets: clang's libFuzzer and sanitizer run times, and the symbolizer.
  packages+=(clang libclang-rt-14-dev llvm)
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
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

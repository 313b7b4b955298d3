#!/usr/bin/env bash
# Which Windows build this machine runs its Windows host tests on:
#   32  the 32-bit DLL under 32-bit Wine, where the kernel runs 32-bit programs;
#   64  the same sources built for 64-bit Windows, under 64-bit Wine, where it
#       cannot (or where SQLGLEAN_WINDOWS=64 asks for it, to test that path).
#
#   scripts/windows-mode.sh    prints "32" or "64", then a TAB and the reason
#                              when it is 64; exit 1 (and why) when
#                              SQLGLEAN_WINDOWS asks for what cannot run
#
# SQLGLEAN_WINDOWS: unset or "auto" (the default) chooses as above; "32"
# requires the 32-bit run, "64" forces the 64-bit one.
set -uo pipefail
cd "$(dirname "$0")/.."

choice=${SQLGLEAN_WINDOWS:-auto}
case $choice in
  auto | 32 | 64) ;;
  *)
    echo "SQLGLEAN_WINDOWS=$choice: expected auto, 32 or 64"
    exit 1
    ;;
esac

if [[ $choice == 64 ]]; then
  printf '64\tforced by SQLGLEAN_WINDOWS=64\n'
  exit 0
fi
if reason=$(scripts/can-run-32bit.sh); then
  echo 32
  exit 0
fi
if [[ $choice == 32 ]]; then
  echo "SQLGLEAN_WINDOWS=32, but this machine cannot run 32-bit programs: $reason"
  exit 1
fi
printf '64\t%s\n' "$reason"

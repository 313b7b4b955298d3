#!/usr/bin/env bash
# Tells whether this machine can run 32-bit x86 programs, which Wine needs to
# run the 32-bit DLL and its host tests. Some virtual machines run a kernel
# without 32-bit support, where every i386 program, Wine's loader and the
# i386 packages' install scripts among them, ends with "Exec format error".
#
#   scripts/can-run-32bit.sh    exit 0 when it can; otherwise exit 1 and say why
#
# The probe is the smallest i386 Linux program there is (96 bytes, written
# here byte by byte: an ELF header, one loadable segment, and exit(42) via
# int 0x80), so it needs no 32-bit compiler, C library or Wine to be present.
set -uo pipefail

probe=$(mktemp "${TMPDIR:-/tmp}/sqlglean-i386-probe.XXXXXX") || exit 1
trap 'rm -f "$probe"' EXIT
printf '%b' '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'\
'\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'\
'\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08'\
'\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00'\
'\x00\x10\x00\x00\xbb\x2a\x00\x00\x00\xb8\x01\x00\x00\x00\xcd\x80' >"$probe"
chmod +x "$probe"

output=$("$probe" 2>&1)
status=$?
if ((status == 42)); then
  exit 0
fi
if ((status == 126)); then
  # Wrong architecture, or a temporary directory mounted noexec: tell them apart.
  if [[ $(uname -m) != x86_64 && $(uname -m) != i?86 ]]; then
    echo "this is a $(uname -m) machine, not x86"
  elif findmnt -n -o OPTIONS --target "$probe" 2>/dev/null | grep -qw noexec; then
    echo "the temporary directory $(dirname "$probe") is mounted noexec; set TMPDIR to another"
  else
    echo "the kernel cannot run 32-bit programs (a tiny i386 program ended with \"Exec format error\")"
  fi
else
  echo "a tiny i386 program ended with status $status${output:+: $output}"
fi
exit 1

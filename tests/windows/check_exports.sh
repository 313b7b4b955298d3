#!/usr/bin/env bash
# What the linker made of the DLL, read from the file: FormatSiebSQL at
# ordinal 1 and StrDateToSystemTime at ordinal 2 by their plain names, a PE32
# (32-bit) image, and imports from Windows' own DLLs only.
#   check_exports.sh OBJDUMP DLL
set -euo pipefail
objdump=$1
dll=$2
headers=$("$objdump" -p "$dll")
status=0

fail() {
  echo "check_exports: $*" >&2
  status=1
}

grep -q "file format pei-i386" <<<"$headers" || fail "not a 32-bit PE image"
grep -q "^Magic.*010b.*(PE32)" <<<"$headers" || fail "not PE32"

# "[Ordinal/Name Pointer] Table" rows: "[   0] FormatSiebSQL", 0-based from
# the ordinal base 1.
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | grep -E '^\s*\[\s*[0-9]+\]')
grep -Eq '^\s*\[\s*0\] FormatSiebSQL$' <<<"$exports" || fail "FormatSiebSQL is not ordinal 1"
grep -Eq '^\s*\[\s*1\] StrDateToSystemTime$' <<<"$exports" || fail "StrDateToSystemTime is not ordinal 2"
grep -q '@' <<<"$exports" && fail "decorated export names: $(grep '@' <<<"$exports")"
grep -q 'Ordinal Base.*1$' <<<"$headers" || fail "the ordinal base is not 1"

allowed='^(KERNEL32|msvcrt|USER32|ADVAPI32|ntdll)\.dll$'
while read -r name; do
  [[ $name =~ $allowed ]] || fail "imports from $name, which Windows does not bring"
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")

if ((status == 0)); then
  sed -n 's/^\s*DLL Name: /imports: /p' <<<"$headers"
  sed 's/^/exports: /' <<<"$exports"
fi
exit "$status"

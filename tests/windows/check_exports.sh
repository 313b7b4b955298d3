#!/usr/bin/env bash
# What the linker made of the DLL, read from the file without running it:
# FormatSiebSQL at ordinal 1, StrDateToSystemTime at ordinal 2 and
# TryStrDateToSystemTime at ordinal 3 by their plain names, a PE32 (32-bit)
# image, imports from Windows' own DLLs only, and the stdcall convention in
# the code itself: every return of an exported function pops its arguments
# ("ret $0xc" for three 4-byte arguments), where cdecl would leave them to
# the caller. The mingw objdump is a 64-bit program, so this runs on machines
# that cannot run the DLL. The 64-bit build of the same sources, which only
# tests them, has one calling convention: its image is checked for the same
# names, ordinals and imports.
#   check_exports.sh OBJDUMP DLL [POINTER_SIZE]    POINTER_SIZE: 4 (default) or 8
set -euo pipefail
objdump=$1
dll=$2
pointer_size=${3:-4}
headers=$("$objdump" -p "$dll")
status=0

fail() {
  echo "check_exports: $*" >&2
  status=1
}

if ((pointer_size == 4)); then
  grep -q "file format pei-i386" <<<"$headers" || fail "not a 32-bit PE image"
  grep -q "^Magic.*010b.*(PE32)" <<<"$headers" || fail "not PE32"
else
  grep -q "file format pei-x86-64" <<<"$headers" || fail "not a 64-bit PE image"
  grep -q "^Magic.*020b.*(PE32+)" <<<"$headers" || fail "not PE32+"
fi

# "[Ordinal/Name Pointer] Table" rows: "[   0] FormatSiebSQL", 0-based from
# the ordinal base 1.
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | grep -E '^\s*\[\s*[0-9]+\]')
grep -Eq '^\s*\[\s*0\] FormatSiebSQL$' <<<"$exports" || fail "FormatSiebSQL is not ordinal 1"
grep -Eq '^\s*\[\s*1\] StrDateToSystemTime$' <<<"$exports" || fail "StrDateToSystemTime is not ordinal 2"
grep -Eq '^\s*\[\s*2\] TryStrDateToSystemTime$' <<<"$exports" || fail "TryStrDateToSystemTime is not ordinal 3"
grep -q '@' <<<"$exports" && fail "decorated export names: $(grep '@' <<<"$exports")"
grep -q 'Ordinal Base.*1$' <<<"$headers" || fail "the ordinal base is not 1"

allowed='^(KERNEL32|msvcrt|USER32|ADVAPI32|ntdll)\.dll$'
while read -r name; do
  [[ $name =~ $allowed ]] || fail "imports from $name, which Windows does not bring"
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")

# Export Address Table rows: "[   0] +base[   1] 14b0 Export RVA".
image_base=$((16#$(sed -n 's/^ImageBase\s*//p' <<<"$headers")))
export_rva() {  # ordinal
  sed -n "s/^\s*\[\s*[0-9]*\] +base\[\s*$1\] \([0-9a-f]*\) Export RVA$/\1/p" <<<"$headers"
}
# The bytes each function pops on return: its arguments, 4 bytes each.
check_stdcall() {  # ordinal name argument-bytes
  local rva start listing returns
  rva=$(export_rva "$1")
  [[ -n $rva ]] || { fail "no address for ordinal $1 ($2)"; return; }
  start=$((image_base + 16#$rva))
  # From the entry to the next function's label.
  listing=$("$objdump" -d --no-show-raw-insn --start-address="$start" --stop-address=$((start + 0x4000)) "$dll" |
            awk '/^[0-9a-f]+ <.*>:$/ { labels++ } labels == 1')
  [[ -n $listing ]] || { fail "$2: no code at RVA $rva"; return; }
  returns=$(grep -E '\sret' <<<"$listing" || true)
  [[ -n $returns ]] || { fail "$2: no return found (the DLL's symbols are needed to find the function's end)"; return; }
  if grep -Ev "\sret\s+\\\$0x$(printf %x "$3")$" <<<"$returns" >/dev/null; then
    fail "$2 is not stdcall: its returns are $(tr -s ' \t\n' ' ' <<<"$returns")(expected ret \$0x$(printf %x "$3"))"
  else
    echo "stdcall: $2 returns with ret \$0x$(printf %x "$3") ($(wc -l <<<"$returns") return(s))"
  fi
}
if ((pointer_size == 4)); then
  check_stdcall 1 FormatSiebSQL 12
  check_stdcall 2 StrDateToSystemTime 4
  check_stdcall 3 TryStrDateToSystemTime 16
fi

if ((status == 0)); then
  sed -n 's/^\s*DLL Name: /imports: /p' <<<"$headers"
  sed 's/^/exports: /' <<<"$exports"
fi
exit "$status"

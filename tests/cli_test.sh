#!/usr/bin/env bash
# The siebtidy command line, end to end: output bytes, splitting, options,
# error messages and exit codes.
set -uo pipefail
siebtidy=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_output NAME EXPECTED_STATUS EXPECTED_STDOUT_FILE -- command...
expect() {
  local name=$1 status=$2 expected=$3
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [[ $got -eq $status ]] || fail "$name: exit status $got, expected $status ($(cat "$work/err"))"
  cmp -s "$work/out" "$expected" || fail "$name: output differs: $(od -c "$work/out" | head -5)"
}

# One statement from standard input: exactly the library's bytes plus a line end.
printf 'SELECT B, A FROM T' >"$work/one.sql"
printf 'SELECT\r\n\tA,\r\n\tB\r\n   FROM T\r\n' >"$work/one.expected"
expect stdin 0 "$work/one.expected" -- "$siebtidy" format <"$work/one.sql"
expect dash 0 "$work/one.expected" -- "$siebtidy" format - <"$work/one.sql"
expect file 0 "$work/one.expected" -- "$siebtidy" format "$work/one.sql"

# --lf turns CR LF into LF.
printf 'SELECT\n\tA,\n\tB\n   FROM T\n' >"$work/one.lf"
expect lf 0 "$work/one.lf" -- "$siebtidy" format --lf "$work/one.sql"

# Several statements in one file, split at their header lines.
printf 'SELECT statement with ID: 1\r\nSELECT\r\n      B,\r\n      A\r\n   FROM T\r\nSELECT statement with ID: 2\r\nSELECT D, C FROM U\r\n' >"$work/two.sql"
printf 'SELECT\r\n\tA,\r\n\tB\r\n   FROM T\r\nSELECT\r\n\tC,\r\n\tD\r\n   FROM U\r\n' >"$work/two.expected"
expect split 0 "$work/two.expected" -- "$siebtidy" format "$work/two.sql"

# A missing file: named on standard error, the others still formatted, exit 1.
cat "$work/one.expected" "$work/one.expected" >"$work/partial.expected"
expect missing 1 "$work/partial.expected" -- "$siebtidy" format "$work/one.sql" "$work/nope.sql" "$work/one.sql"
grep -q "cannot read $work/nope.sql: No such file or directory" "$work/err" || fail "missing: message: $(cat "$work/err")"

# Usage errors exit 2.
: >"$work/empty"
expect bad_option 2 "$work/empty" -- "$siebtidy" format --bogus
grep -q "unknown option '--bogus'" "$work/err" || fail "bad_option: message"
expect bad_command 2 "$work/empty" -- "$siebtidy" frobnicate
"$siebtidy" >"$work/out" 2>"$work/err"; [[ $? -eq 2 ]] || fail "no command: exit status"
[[ ! -s "$work/out" ]] && grep -q 'siebtidy format' "$work/err" || fail "no command: overview belongs on standard error"
expect help_unknown 2 "$work/empty" -- "$siebtidy" help bogus
grep -q "no help on 'bogus'" "$work/err" || fail "help_unknown: message"

# Help and version.
"$siebtidy" --help | grep -q 'siebtidy format' || fail "help: overview"
"$siebtidy" format --help | grep -q -- '--lf' || fail "help: format"
"$siebtidy" epoch --help | grep -q -- '--wide' || fail "help: epoch"
"$siebtidy" --version | grep -Eq '^siebtidy [0-9]+\.[0-9]+\.[0-9]+$' || fail "version"

# Epoch: one result per line; --wide; unreadable texts named, others converted.
printf '1121337000\n0\n' >"$work/epoch.expected"
expect epoch_args 0 "$work/epoch.expected" -- "$siebtidy" epoch '2005-07-14 10:30:00' '1970-01-01'
printf '2005-07-14 10:30:00\r\nabc\n1970-01-01\n' >"$work/stamps"
expect epoch_stdin 1 "$work/epoch.expected" -- "$siebtidy" epoch <"$work/stamps"
grep -q "cannot read 'abc' as a date and time" "$work/err" || fail "epoch: message: $(cat "$work/err")"
printf '4294967296\n' >"$work/wide.expected"
expect epoch_wide 0 "$work/wide.expected" -- "$siebtidy" epoch --wide '2106-02-07 06:28:16'
printf '0\n' >"$work/narrow.expected"
expect epoch_narrow 0 "$work/narrow.expected" -- "$siebtidy" epoch '2106-02-07 06:28:16'

# The bundled examples format without error.
for file in "$root"/examples/*.sql; do
  "$siebtidy" format "$file" >/dev/null 2>"$work/err" || fail "example $file: $(cat "$work/err")"
done

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "cli tests passed"

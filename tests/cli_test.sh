#!/usr/bin/env bash
# The sqlglean command line, end to end: output bytes, splitting, options,
# error messages and exit codes.
set -uo pipefail
sqlglean=$1
root=$2
# shellcheck source=tests/script_support.sh
source "$(dirname "$0")/script_support.sh"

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
expect stdin 0 "$work/one.expected" -- "$sqlglean" format <"$work/one.sql"
expect dash 0 "$work/one.expected" -- "$sqlglean" format - <"$work/one.sql"
expect file 0 "$work/one.expected" -- "$sqlglean" format "$work/one.sql"

# --lf turns CR LF into LF.
printf 'SELECT\n\tA,\n\tB\n   FROM T\n' >"$work/one.lf"
expect lf 0 "$work/one.lf" -- "$sqlglean" format --lf "$work/one.sql"

# Several statements in one file, split at their header lines.
printf 'SELECT statement with ID: 1\r\nSELECT\r\n      B,\r\n      A\r\n   FROM T\r\nSELECT statement with ID: 2\r\nSELECT D, C FROM U\r\n' >"$work/two.sql"
printf 'SELECT\r\n\tA,\r\n\tB\r\n   FROM T\r\nSELECT\r\n\tC,\r\n\tD\r\n   FROM U\r\n' >"$work/two.expected"
expect split 0 "$work/two.expected" -- "$sqlglean" format "$work/two.sql"

# A missing file: named on standard error, the others still formatted, exit 1.
cat "$work/one.expected" "$work/one.expected" >"$work/partial.expected"
expect missing 1 "$work/partial.expected" -- "$sqlglean" format "$work/one.sql" "$work/nope.sql" "$work/one.sql"
grep -q "cannot read $work/nope.sql: No such file or directory" "$work/err" || fail "missing: message: $(cat "$work/err")"

# Usage errors exit 2.
: >"$work/empty"
expect bad_option 2 "$work/empty" -- "$sqlglean" format --bogus
grep -q "unknown option '--bogus'" "$work/err" || fail "bad_option: message"
expect bad_command 2 "$work/empty" -- "$sqlglean" frobnicate
"$sqlglean" >"$work/out" 2>"$work/err"; [[ $? -eq 2 ]] || fail "no command: exit status"
[[ ! -s "$work/out" ]] && grep -q 'sqlglean format' "$work/err" || fail "no command: overview belongs on standard error"
expect help_unknown 2 "$work/empty" -- "$sqlglean" help bogus
grep -q "no help on 'bogus'" "$work/err" || fail "help_unknown: message"

# Help and version.
grep -q 'sqlglean format' <<<"$("$sqlglean" --help)" || fail "help: overview"
grep -q -- '--lf' <<<"$("$sqlglean" format --help)" || fail "help: format"
grep -q -- '--wide' <<<"$("$sqlglean" epoch --help)" || fail "help: epoch"
"$sqlglean" --version | grep -Eq '^sqlglean [0-9]+\.[0-9]+\.[0-9]+$' || fail "version"
# Usage errors say what to do: an option before the command, a value for a
# flag, an argument to --version.
while IFS='|' read -r name message args; do
  read -ra argv <<<"$args"
  "$sqlglean" "${argv[@]}" >"$work/out" 2>"$work/err"
  status=$?
  [[ $status -eq 2 && ! -s $work/out ]] || fail "$name: status $status"
  grep -qF -- "$message" "$work/err" || fail "$name: $(cat "$work/err")"
done <<'ROWS'
option_before_command|'--lf' is no command; options follow the command|--lf x.sql
flag_with_a_value|epoch: --wide takes no value|epoch --wide=banana 1
version_with_an_argument|--version takes no arguments, not 'extra'|--version extra
ROWS

# Epoch: one result per line; --wide; unreadable texts named, others converted.
printf '1121337000\n0\n' >"$work/epoch.expected"
expect epoch_args 0 "$work/epoch.expected" -- "$sqlglean" epoch '2005-07-14 10:30:00' '1970-01-01'
printf '2005-07-14 10:30:00\r\nabc\n1970-01-01\n' >"$work/stamps"
expect epoch_stdin 1 "$work/epoch.expected" -- "$sqlglean" epoch <"$work/stamps"
grep -q "cannot read 'abc' as a date and time" "$work/err" || fail "epoch: message: $(cat "$work/err")"
printf '4294967296\n' >"$work/wide.expected"
expect epoch_wide 0 "$work/wide.expected" -- "$sqlglean" epoch --wide '2106-02-07 06:28:16'
printf '0\n' >"$work/narrow.expected"
expect epoch_narrow 0 "$work/narrow.expected" -- "$sqlglean" epoch '2106-02-07 06:28:16'

# The bundled examples format without error.
for file in "$root"/examples/*.sql; do
  "$sqlglean" format "$file" >/dev/null 2>"$work/err" || fail "example $file: $(cat "$work/err")"
done

# The sample log, as copied from the server with its records: every
# statement is written (the line after each header record), and every bind
# and timing record stays, those whose value mentions the header phrase too.
tr -d '\r' <"$root/examples/server.log" >"$work/server.lf"
"$sqlglean" format --lf "$root/examples/server.log" >"$work/server.out" 2>"$work/err" ||
  fail "format examples/server.log: $(cat "$work/err")"
statements=0
while IFS= read -r line; do
  statements=$((statements + 1))
  grep -qxF -- "$line" "$work/server.out" || fail "format examples/server.log: statement lost: $line"
done < <(awk '/\t[A-Z\/]+ statement with ID: /{header = 1; next} header && NF {print; header = 0}' "$work/server.lf")
((statements > 20)) || fail "format examples/server.log: only $statements statements found in the sample"
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/server.out" || fail "format examples/server.log: record lost: $line"
done < <(grep -a -E $'\t(Bind variable|\\*\\*\\*\\*\\*)' "$work/server.lf")

# The help's way to read a log's stamps works on the sample log.
cut -s -f5 "$root/examples/server.log" | "$sqlglean" epoch --pair >"$work/stamps.out" 2>/dev/null
grep -q $'^2005-07-14 10:30:00\t1121337000' "$work/stamps.out" || fail "epoch example: the records' stamps are not read"

# --- Options: one rule for both commands ------------------------------------
# An argument of '-' and a digit is a TEXT or FILE, for both commands.
"$sqlglean" epoch -5 >"$work/out" 2>"$work/err"; [[ $? -eq 1 ]] || fail "epoch -5: exit status"
grep -q "cannot read '-5' as a date" "$work/err" || fail "epoch -5: message: $(cat "$work/err")"
"$sqlglean" format -5 >"$work/out" 2>"$work/err"; [[ $? -eq 1 ]] || fail "format -5: exit status"
grep -q "cannot read -5: No such file" "$work/err" || fail "format -5: message: $(cat "$work/err")"
expect epoch_after_dashes 0 "$work/epoch.expected" -- "$sqlglean" epoch -- '2005-07-14 10:30:00' 1970-01-01
expect jobs_zero 2 "$work/empty" -- "$sqlglean" format --jobs 0 "$work/one.sql"
grep -q -- "--jobs needs a number of threads" "$work/err" || fail "jobs_zero: message"
for jobs in "-j 1" "--jobs=3" "-j7"; do
  # shellcheck disable=SC2086  # the option and its value are two words
  expect "jobs $jobs" 0 "$work/two.expected" -- "$sqlglean" format $jobs "$work/two.sql"
done
grep -q -- '-j, --jobs N' <<<"$("$sqlglean" help format)" || fail "help format: --jobs"
grep -q -- '-j N' <<<"$("$sqlglean" --help)" || fail "--help: --jobs"

# --- epoch: '-' reads standard input; --pair pairs every line -------------------
printf '0\n1121337000\n86400\n' >"$work/dash.expected"
printf '2005-07-14 10:30:00\n' | expect epoch_dash 0 "$work/dash.expected" -- "$sqlglean" epoch 1970-01-01 - 1970-01-02
printf '2005-07-14 10:30:00\t1121337000\nabc\t\n1970-01-01\t0\n' >"$work/pair.expected"
expect epoch_pair 1 "$work/pair.expected" -- "$sqlglean" epoch --pair <"$work/stamps"
grep -q "cannot read 'abc'" "$work/err" || fail "epoch_pair: the unreadable text is still named"
expect epoch_pair_args 1 "$work/pair.expected" -- "$sqlglean" epoch -p '2005-07-14 10:30:00' abc 1970-01-01

# --- Line ends: CR LF, LF and a lone CR all end a line ------------------------
printf '2005-07-14 10:30:00\r1970-01-01\r' >"$work/cr-stamps"
expect epoch_cr_stdin 0 "$work/epoch.expected" -- "$sqlglean" epoch <"$work/cr-stamps"
printf '2005-07-14 10:30:00\r\n1970-01-01\n' | expect epoch_mixed 0 "$work/epoch.expected" -- "$sqlglean" epoch
# Two statements in a file of lone CRs are split as those of CR LF and LF are.
for end in '\r' '\n' '\r\n'; do
  printf "SELECT statement with ID: 1${end}SELECT B, A FROM T${end}" >"$work/first"
  printf "SELECT statement with ID: 2${end}SELECT D, C FROM U${end}" >"$work/second"
  cat "$work/first" "$work/second" >"$work/both"
  { "$sqlglean" format "$work/first"; "$sqlglean" format "$work/second"; } >"$work/apart.expected"
  expect "split at ${end}" 0 "$work/apart.expected" -- "$sqlglean" format "$work/both"
done

# --- Byte-order marks ------------------------------------------------------
printf 'SELECT B, \xc3\x84 FROM T\r\n' >"$work/utf8.sql"
"$sqlglean" format "$work/utf8.sql" >"$work/utf8.expected"
printf '\xef\xbb\xbf' | cat - "$work/utf8.sql" >"$work/utf8-mark.sql"
expect utf8_mark 0 "$work/utf8.expected" -- "$sqlglean" format "$work/utf8-mark.sql"
expect utf8_mark_stdin 0 "$work/utf8.expected" -- "$sqlglean" format <"$work/utf8-mark.sql"
for form in UTF-16LE UTF-16BE UTF-32LE UTF-32BE; do
  # The mark as iconv writes it for the form without an order, taken apart
  # from the text so that each order gets its own.
  case $form in
    UTF-16LE) mark='\xff\xfe' ;;
    UTF-16BE) mark='\xfe\xff' ;;
    UTF-32LE) mark='\xff\xfe\x00\x00' ;;
    UTF-32BE) mark='\x00\x00\xfe\xff' ;;
  esac
  { printf "$mark"; iconv -f UTF-8 -t "$form" "$work/utf8.sql"; } >"$work/$form.sql"
  expect "$form file" 0 "$work/utf8.expected" -- "$sqlglean" format "$work/$form.sql"
  cat "$work/$form.sql" | expect "$form pipe" 0 "$work/utf8.expected" -- "$sqlglean" format
  # A locale that cannot hold the character: the file is refused, named,
  # and nothing of it is printed.
  LC_ALL=C expect "$form refused" 1 "$work/empty" -- "$sqlglean" format "$work/$form.sql"
  grep -q "cannot convert $work/$form.sql from $form: the character U+00C4 on line 1" "$work/err" ||
    fail "$form refused: message: $(cat "$work/err")"
done
# Standard input that starts part way into its file (the shell read a line).
{ printf 'a first line\n'; cat "$work/UTF-16LE.sql"; } >"$work/after-line.sql"
{ read -r _; "$sqlglean" format; } <"$work/after-line.sql" >"$work/out" 2>"$work/err" || fail "after a line: $(cat "$work/err")"
cmp -s "$work/out" "$work/utf8.expected" || fail "after a line: $(od -c "$work/out" | head -3)"
{ printf '\xff\xfe'; printf '2005-07-14 10:30:00\r\n1970-01-01\r\n' | iconv -f UTF-8 -t UTF-16LE; } >"$work/stamps16"
expect epoch_utf16 0 "$work/epoch.expected" -- "$sqlglean" epoch <"$work/stamps16"

# --- Messages: control bytes escaped; the path hint only where it helps -----------
"$sqlglean" epoch $'\e[31mred\r' >/dev/null 2>"$work/err"
grep -q $'\e' "$work/err" && fail "an escape sequence reached standard error"
grep -q $'\r' "$work/err" && fail "a CR reached standard error"
grep -qF "'\\x1B[31mred\\r'" "$work/err" || fail "escaped text: $(cat "$work/err")"
"$sqlglean" format "$work/no"$'\r'"pe" >/dev/null 2>"$work/err"
grep -qF "cannot read $work/no\\rpe: No such file or directory (check the path" "$work/err" ||
  fail "escaped file name: $(cat "$work/err")"
cp "$work/one.sql" "$work/secret.sql"
chmod 000 "$work/secret.sql"
if command -v setpriv >/dev/null && [[ $(id -u) -eq 0 ]]; then
  chmod 755 "$work"
  setpriv --reuid=65534 --regid=65534 --clear-groups "$sqlglean" format "$work/secret.sql" >/dev/null 2>"$work/err"
  grep -q "cannot read $work/secret.sql: Permission denied$" "$work/err" || fail "permission denied: $(cat "$work/err")"
elif [[ $(id -u) -ne 0 ]]; then
  "$sqlglean" format "$work/secret.sql" >/dev/null 2>"$work/err"
  grep -q "cannot read $work/secret.sql: Permission denied$" "$work/err" || fail "permission denied: $(cat "$work/err")"
fi
"$sqlglean" format "$work" >/dev/null 2>"$work/err"
grep -q "cannot read $work: Is a directory$" "$work/err" || fail "directory: $(cat "$work/err")"

# --- Pipes are streamed --------------------------------------------------------
# The writer keeps the pipe open and waits (up to 20 s) for each result
# before it writes on: a program that waits for the end of its input fails.
wait_for() {  # wait_for FILE EXPECTED_FILE
  local tries
  for ((tries = 0; tries < 200; ++tries)); do
    cmp -s "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}
stream_case() {  # stream_case NAME STATUS COMMAND... ; reads steps from the array `steps`
  local name=$1 status=$2
  shift 2
  rm -f "$work/fifo"
  mkfifo "$work/fifo"
  "$@" <"$work/fifo" >"$work/stream.out" 2>"$work/stream.err" &
  local pid=$!
  exec 3>"$work/fifo"
  local k
  for ((k = 0; k < ${#steps[@]}; k += 2)); do
    printf "${steps[k]}" >&3
    printf "${steps[k + 1]}" >"$work/stream.expected"
    wait_for "$work/stream.out" "$work/stream.expected" ||
      fail "$name: step $((k / 2 + 1)): $(od -c "$work/stream.out" | head -5)"
  done
  exec 3>&-
  wait "$pid"
  local got=$?
  [[ $got -eq $status ]] || fail "$name: exit status $got: $(cat "$work/stream.err")"
}
first='SELECT statement with ID: 1\nSELECT B, A FROM T\n'
first_out='SELECT\n\tA,\n\tB\n   FROM T\n'
# Completed by the next header line.
steps=("${first}SELECT statement with ID: 2\n" "$first_out"
       'SELECT D, C FROM U\n' "${first_out}SELECT\n\tC,\n\tD\n   FROM U\n")
stream_case "format, next header" 0 "$sqlglean" format --lf
# Open when the input pauses; lines added later follow.
steps=("$first" "$first_out" 'WHERE X = 1\n' "${first_out}WHERE X = 1\n")
stream_case "format, pause" 0 "$sqlglean" format --lf
# epoch answers each line as it arrives.
steps=('2005-07-14 10:30:00\n' '1121337000\n' '1970-01-01\r' '1121337000\n0\n' 'abc\n' '1121337000\n0\n')
stream_case "epoch" 1 "$sqlglean" epoch
steps=('2005-07-14 10:30:00\n' '2005-07-14 10:30:00\t1121337000\n' 'abc\n' '2005-07-14 10:30:00\t1121337000\nabc\t\n')
stream_case "epoch --pair" 1 "$sqlglean" epoch --pair
# The same bytes from a pipe and from a file, however they arrive.
for file in "$root"/examples/*.sql "$work/two.sql" "$work/both"; do
  "$sqlglean" format "$file" >"$work/file.out"
  rm -f "$work"/piece.*
  split -b 97 "$file" "$work/piece."
  for piece in "$work"/piece.*; do cat "$piece"; sleep 0.02; done | "$sqlglean" format >"$work/pipe.out"
  cmp -s "$work/file.out" "$work/pipe.out" || fail "pipe and file differ for $file"
done

finish "cli tests passed"

#!/usr/bin/env bash
# The command line when memory runs out: under a lowered address-space limit
# (ulimit -v) every phase that can run out (reading a statement, converting
# UTF-16, formatting, reading a line for epoch) ends with the message that
# names the input and exit status 1, never an abort.
#
#   tests/cli_memory_test.sh SQLGLEAN
#
# Not for sanitizer builds: their shadow memory does not fit under a small
# limit (tests/CMakeLists.txt registers it only for the others).
set -uo pipefail
sqlglean=$1
# shellcheck source=tests/script_support.sh
source "$(dirname "$0")/script_support.sh"
limit_kib=150000  # far above what the program needs, far below what the inputs need

# check NAME EXPECTED_MESSAGE [MUST_NOT_MATCH] -- COMMAND... (run under the limit; input from $input)
check() {
  local name=$1 message=$2 unwanted=$3
  shift 4
  (ulimit -v "$limit_kib" && exec "$@") <"$input" >/dev/null 2>"$work/err"
  local status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status, expected 1: $(head -c 300 "$work/err")"
  grep -qF -- "$message" "$work/err" || fail "$name: message: $(head -c 300 "$work/err")"
  grep -q 'terminate\|Aborted\|what()' "$work/err" && fail "$name: aborted: $(head -c 300 "$work/err")"
  if [[ -n $unwanted ]] && grep -qF -- "$unwanted" "$work/err"; then fail "$name: says '$unwanted'"; fi
}

# One statement larger than the limit: no header line, so nothing ends it.
truncate -s 300M "$work/huge.sql"
input=/dev/null
check "reading a file" "sqlglean: out of memory reading $work/huge.sql: the rest of it was left out" \
  "--jobs 1" -- "$sqlglean" format "$work/huge.sql"

# The same from a pipe, and as one line for epoch.
input=$work/pipe
mkfifo "$input"
(head -c 300M /dev/zero >"$input" 2>/dev/null &)
check "reading a pipe" "sqlglean: out of memory reading standard input: the rest of it was left out" \
  "--jobs 1" -- "$sqlglean" format
(head -c 300M /dev/zero >"$input" 2>/dev/null &)
check "epoch line" "sqlglean: epoch: out of memory reading standard input: the rest of it was left out" \
  "" -- "$sqlglean" epoch

# UTF-16 converted: the file is checked whole first, then read.
printf '\xff\xfe' >"$work/huge16.sql"
truncate -s 300M "$work/huge16.sql"  # U+0000 after U+0000, on no disk
input=/dev/null
check "converting UTF-16" "sqlglean: out of memory reading $work/huge16.sql" "" \
  -- "$sqlglean" format "$work/huge16.sql"
rm -f "$work/huge16.sql" "$work/huge.sql"

# A statement that fits when read but not when its million columns are
# sorted: the formatter runs out. One statement: fewer threads would not
# help, so there is no hint.
awk 'BEGIN { printf "SELECT "; for (i = 0; i < 1500000; ++i) printf "T1.COLUMN_%d, ", i; print "X FROM T" }' \
  >"$work/wide.sql"
check "formatting" "sqlglean: out of memory formatting $work/wide.sql: some of its statements were left out" \
  "try --jobs 1" -- "$sqlglean" format --jobs 1 "$work/wide.sql"

# After running out on one input, the next is still formatted.
printf 'SELECT B, A FROM T' >"$work/small.sql"
(ulimit -v "$limit_kib" && exec "$sqlglean" format --jobs 1 "$work/wide.sql" "$work/small.sql") \
  >"$work/out" 2>/dev/null
[[ $? -eq 1 ]] || fail "next input: exit status"
[[ $(cat "$work/out") == $'SELECT\r\n\tA,\r\n\tB\r\n   FROM T\r' ]] || fail "next input: $(od -c "$work/out" | head -3)"

# One long statement is held at most about three times over: its text, and
# the formatter's columns, sort and result, none of it copied once more for
# reading or printing. Resident growth over a one-line run, on one thread
# and on several (GNU time gives the peak; without it this is skipped).
if [[ -x /usr/bin/time ]] && /usr/bin/time -f %M true >/dev/null 2>&1; then
  awk 'BEGIN { printf "SELECT statement with ID: 1\r\nSELECT\r\n"
               for (i = 400000; i > 0; --i) printf "      T%d.X_COLUMN_%08d,\r\n", i % 9, (i * 7919) % 100000007
               printf "      T1.A\r\n   FROM T1\r\n" }' >"$work/long.sql"
  printf 'SELECT statement with ID: 1\r\nSELECT\r\n      T1.A\r\n   FROM T1\r\n' >"$work/one.sql"
  long_bytes=$(stat -c %s "$work/long.sql")
  for jobs in 1 4; do
    peak() { /usr/bin/time -f %M -o "$work/peak" "$sqlglean" format --jobs "$jobs" "$1" >/dev/null && tail -n 1 "$work/peak"; }
    long_kib=$(peak "$work/long.sql")
    one_kib=$(peak "$work/one.sql")
    growth=$(awk -v l="$long_kib" -v o="$one_kib" -v b="$long_bytes" 'BEGIN { printf "%.2f", (l - o) * 1024 / b }')
    awk -v g="$growth" 'BEGIN { exit !(g <= 3.25) }' ||
      fail "one long statement, --jobs $jobs: resident growth ${growth}x its size"
  done
  rm -f "$work/long.sql"
fi

# log on several workers, memory running out while they still tidy and
# print: the command ends with its message (or, where memory lasted, done),
# never an abort, from a file on standard input as from a pipe. Where it
# runs out differs from run to run, so a few runs.
awk 'BEGIN {
  for (k = 0; k < 20000; ++k) {
    printf "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\tSELECT statement with ID: %X\r\n", k
    printf "SELECT\r\n      T1.NAME_%d,\r\n      T1.ROW_ID,\r\n      T1.LOC\r\n   FROM CRMAPP.S_ORG_EXT T1\r\n", k % 97
    printf "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\tBind variable 1: %d\r\n", k
    printf "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:01\t***** SQL Statement Execute Time for SQL Cursor with ID %X: 0.%03d seconds *****\r\n", k, k % 1000
  }
}' >"$work/gen.log"
for run in 1 2 3 4 5 6; do
  if ((run % 2)); then
    (ulimit -v 150000 && exec "$sqlglean" log --lf -j 8 -) <"$work/gen.log" >/dev/null 2>"$work/err"
  else
    (ulimit -v 150000 && cat "$work/gen.log" | "$sqlglean" log --lf -j 8 -) >/dev/null 2>"$work/err"
  fi
  status=$?
  if grep -q 'terminate\|Aborted\|what()\|length_error' "$work/err" || ((status > 1)); then
    fail "log under a memory limit (run $run): status $status: $(head -c 300 "$work/err")"
  elif ((status == 1)) && ! grep -q '^sqlglean: log: out of memory' "$work/err"; then
    fail "log under a memory limit (run $run): $(head -c 300 "$work/err")"
  fi
done

# The report made when memory is about to run out: said, never an abort (a
# JSON value freed while unwinding took memory of its own and ended the
# program). Three times the log above, at limits around where the page is
# made.
cat "$work/gen.log" "$work/gen.log" "$work/gen.log" >"$work/gen3.log"
for limit in 58000 62000 66000; do
  (ulimit -v "$limit" && exec "$sqlglean" log --html "$work/r.html" -j 1 "$work/gen3.log") >/dev/null 2>"$work/err"
  status=$?
  if grep -q 'terminate\|Aborted\|what()' "$work/err" || ((status > 1)); then
    fail "log --html under $limit KiB: status $status: $(head -c 300 "$work/err")"
  fi
done

finish "cli memory tests passed"

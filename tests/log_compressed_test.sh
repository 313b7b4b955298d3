#!/usr/bin/env bash
# `sqlglean log` on compressed logs: gzip, bzip2, xz and zstd, from a file,
# from standard input redirected from the file and from a pipe, give the
# plain log's output byte for byte in every mode, on one worker and on four;
# streams one after another read on; a cut-off, a damaged and a trailing
# part are told (status 1, the input named, the text before them shown).
# Compressed with the command-line tools at test time.
#   tests/log_compressed_test.sh SQLGLEAN SOURCE_DIR [MAKE_SQL_LOG]
set -uo pipefail
sqlglean=$(realpath "$1")
root=$(realpath "$2")
make_sql_log=${3:-}
# shellcheck source=tests/script_support.sh
source "$(dirname "$0")/script_support.sh"

for tool in gzip bzip2 xz zstd; do
  if ! command -v "$tool" >/dev/null; then
    echo "log_compressed_test: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

# Compresses standard input to standard output in FORMAT (gz, bz2, xz, zst).
compress() {
  case $1 in
    gz) gzip -c ;;
    bz2) bzip2 -c -1 ;;  # blocks of 100 kB: a log of several
    xz) xz -c ;;
    zst) zstd -q -c ;;
  esac
}
formats=(gz bz2 xz zst)
modes=("" "--json" "--summary" "--slowest 3" "--other")

# The fixtures: real-shaped logs, and one generated log large enough for
# several blocks (and several bzip2 blocks) when the generator is built.
mkdir -p "$work/plain"
for log in "$root"/examples/*.log "$root"/tests/logs/*.log; do
  cp "$log" "$work/plain/$(basename "$(dirname "$log")")_$(basename "$log")"
done
# A UTF-16 log (its mark inside the compressed text) is read as the plain one.
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$root/examples/server_utf8.log"; } >"$work/plain/utf16.log"
if [[ -n $make_sql_log && -x $make_sql_log ]]; then
  "$make_sql_log" --statements 0 --megabytes 1 >"$work/plain/generated.log"
fi

# run_into OUT COMMAND...: stdout, then stderr, then the status, into OUT.
run_into() {
  local out=$1
  shift
  "$@" >"$out" 2>"$out.err"
  echo "status $?" >>"$out.err"
  cat "$out.err" >>"$out"
}

# Each compressed file is named as the plain one, in a folder of its own, so
# that the outputs (which name the file) are the same byte for byte; the form
# is told by the first bytes, never by the name.
for format in "${formats[@]}"; do
  mkdir -p "$work/$format"
  for log in "$work"/plain/*.log; do
    compress "$format" <"$log" >"$work/$format/$(basename "$log")"
  done
done
# Every mode on the main fixtures, on one worker and on four; standard input
# (a file, read in blocks) and a pipe (streamed) on the default workers; the
# other logs' forms in the listing.
main_logs=(examples_server.log examples_server_utf8.log utf16.log)
[[ -f $work/plain/generated.log ]] && main_logs+=(generated.log)
for log in "$work"/plain/*.log; do
  name=$(basename "$log")
  log_modes=("")
  [[ " ${main_logs[*]} " == *" $name "* ]] && log_modes=("${modes[@]}")
  for mode in "${log_modes[@]}"; do
    (cd "$work/plain" && run_into "$work/expected.stdin" "$sqlglean" log $mode - <"$name")
    for jobs in 1 4; do
      (cd "$work/plain" && run_into "$work/expected" "$sqlglean" log $mode --jobs $jobs "$name")
      for format in "${formats[@]}"; do
        (cd "$work/$format" && run_into "$work/got" "$sqlglean" log $mode --jobs $jobs "$name")
        cmp -s "$work/got" "$work/expected" ||
          fail "$format $name '$mode' --jobs $jobs, file: $(diff "$work/got" "$work/expected" | head -5)"
      done
    done
    for format in "${formats[@]}"; do
      (cd "$work/$format" && run_into "$work/got" "$sqlglean" log $mode - <"$name")
      cmp -s "$work/got" "$work/expected.stdin" ||
        fail "$format $name '$mode', standard input: $(diff "$work/got" "$work/expected.stdin" | head -5)"
      [[ $mode == "" || $mode == --json ]] || continue
      (cd "$work/$format" && run_into "$work/got" bash -c "cat '$name' | '$sqlglean' log $mode -")
      cmp -s "$work/got" "$work/expected.stdin" ||
        fail "$format $name '$mode', pipe: $(diff "$work/got" "$work/expected.stdin" | head -5)"
    done
  done
done

# Streams one after another (gzip members, bzip2 and xz streams, zstd
# frames), cut inside a line, read on as one text; xz stream padding too.
# The generated log, else the example log thirty times over, a record of
# random text before each statement so that it compresses no better than a
# real log: several blocks, and several bzip2 blocks.
big=$work/plain/generated.log
if [[ ! -f $big ]]; then
  big=$work/plain/repeated.log
  python3 -c '
import random, sys
lines = open(sys.argv[1], "rb").read().splitlines(keepends=True)
noise = random.Random(7)
with open(sys.argv[2], "wb") as out:
    for _ in range(30):
        for line in lines:
            if b"statement with ID" in line:
                text = "%0300x" % noise.getrandbits(1200)
                out.write(("SqlLog\tDetail\t4\t0003a2f1:0\t2005-07-14 10:30:00\tnote " + text + "\r\n").encode())
            out.write(line)' "$work/plain/examples_server.log" "$big"
fi
size=$(stat -c %s "$big")
for format in "${formats[@]}"; do
  mkdir -p "$work/joined_$format"
  {
    head -c 1000 "$big" | compress "$format"
    tail -c +1001 "$big" | head -c $((size / 2)) | compress "$format"
    tail -c +$((size / 2 + 1001)) "$big" | compress "$format"
    [[ $format == xz ]] && printf '\0\0\0\0'
  } >"$work/joined_$format/$(basename "$big")"
  for jobs in 1 4; do
    (cd "$work/plain" && run_into "$work/expected" "$sqlglean" log --json --jobs $jobs "$(basename "$big")")
    (cd "$work/joined_$format" && run_into "$work/got" "$sqlglean" log --json --jobs $jobs "$(basename "$big")")
    cmp -s "$work/got" "$work/expected" || fail "$format, three streams, --jobs $jobs: $(tail -2 "$work/got")"
  done
done

# An empty compressed log is an empty log, as an empty file is.
: >"$work/empty.log"
run_into "$work/expected" "$sqlglean" log --summary "$work/empty.log"
for format in "${formats[@]}"; do
  compress "$format" </dev/null >"$work/empty.log"
  run_into "$work/got" "$sqlglean" log --summary "$work/empty.log"
  cmp -s "$work/got" "$work/expected" || fail "$format, empty: $(cat "$work/got")"
done

# A plain log that starts with "BZh" and a digit is plain: the bzip2 magic
# that would follow is not there.
{ printf 'BZh91 notes before the log\r\n'; cat "$root/examples/server.log"; } >"$work/bzh.log"
run_into "$work/got" "$sqlglean" log --lf --other "$work/bzh.log"
grep -q "bzh.log:1:BZh91 notes before the log" "$work/got" || fail "BZh text: $(head -3 "$work/got")"
printf 'BZh' >"$work/bzh_short.log"
run_into "$work/got" "$sqlglean" log --lf --other "$work/bzh_short.log"
grep -qx "$work/bzh_short.log:1:BZh" "$work/got" || fail "BZh alone: $(cat "$work/got")"

# Damage: what is wrong is told, naming the file, with how far it was read;
# the statements before are shown (the JSON lines are the plain log's first
# ones, but for the last few, which may miss a timing or be cut), on one
# worker as on four.
# prefix_of GOT EXPECTED: GOT's JSON lines, less the last, start EXPECTED.
# Each is read under the name of the plain log (a link), so that the JSON
# lines, which name it, compare.
# Statements only: the group objects that end --json sum what was read.
statement_lines() { grep '^{' "$1" | grep -v '^{"group":'; }
prefix_of() {
  local lines
  lines=$(statement_lines "$1" | wc -l)
  ((lines > 20)) || return 1
  cmp -s <(statement_lines "$1" | head -n $((lines - 10))) <(statement_lines "$2" | head -n $((lines - 10)))
}
# shared_half GOT EXPECTED: GOT's first JSON lines are at least half of
# EXPECTED's. gzip finds damage only at the member's check, so the text
# decoded from the damaged bytes comes before the message.
shared_half() {
  local shared
  shared=$(cmp <(statement_lines "$1") <(statement_lines "$2") 2>/dev/null | sed -n 's/.*line \([0-9]*\).*/\1/p')
  ((${shared:-0} > $(statement_lines "$2" | wc -l) / 2))
}
mkdir -p "$work/damage"
(cd "$work/plain" && run_into "$work/expected" "$sqlglean" log --json "$(basename "$big")")
csize() { stat -c %s "$1"; }
name=$(basename "$big")
name=${name//./\\.}  # a pattern for grep
# read_as FILE OPTIONS...: FILE read as the plain log's name, into $work/got.
read_as() {
  local file=$1
  shift
  cp "$file" "$work/damage/$(basename "$big")"
  (cd "$work/damage" && run_into "$work/got" "$sqlglean" log "$@" "$(basename "$big")")
}
for format in "${formats[@]}"; do
  compress "$format" <"$big" >"$work/whole.$format"
  whole=$(csize "$work/whole.$format")
  # Cut off: three quarters of it.
  head -c $((whole * 3 / 4)) "$work/whole.$format" >"$work/cut.$format"
  # Damaged: bytes in the middle changed.
  python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for k in range(16):
    data[len(data) * 3 // 4 + k] ^= 0x55
open(sys.argv[2], "wb").write(data)' "$work/whole.$format" "$work/damaged.$format"
  # Trailing: bytes that are no stream after a whole one.
  { cat "$work/whole.$format"; printf 'not compressed\n'; } >"$work/trailing.$format"
  for jobs in 1 4; do
    read_as "$work/cut.$format" --json --jobs $jobs
    kind=$(case $format in gz) echo gzip ;; bz2) echo bzip2 ;; zst) echo zstd ;; *) echo xz ;; esac)
    grep -q "^sqlglean: log: cannot read $name: $kind data ends early (unexpected end of data), after $((whole * 3 / 4)) of its bytes (read to line [0-9]* of its text; what came before it is shown)$" "$work/got" ||
      fail "$format cut off, --jobs $jobs: $(grep sqlglean: "$work/got")"
    grep -qx 'status 1' "$work/got" || fail "$format cut off, --jobs $jobs: $(tail -1 "$work/got")"
    prefix_of "$work/got" "$work/expected" || fail "$format cut off, --jobs $jobs: the text before is not shown"

    read_as "$work/damaged.$format" --json --jobs $jobs
    grep -q "^sqlglean: log: cannot read $name: $kind data is corrupt (.*), within its first [0-9]* bytes (read to line [0-9]* of its text; what came before it is shown)$" "$work/got" ||
      fail "$format damaged, --jobs $jobs: $(grep sqlglean: "$work/got")"
    grep -qx 'status 1' "$work/got" || fail "$format damaged, --jobs $jobs: $(tail -1 "$work/got")"
    if [[ $format == gz ]]; then
      shared_half "$work/got" "$work/expected" || fail "$format damaged, --jobs $jobs: the text before is not shown"
    else
      prefix_of "$work/got" "$work/expected" || fail "$format damaged, --jobs $jobs: the text before is not shown"
    fi

    read_as "$work/trailing.$format" --json --jobs $jobs
    grep -q "^sqlglean: log: cannot read $name: $kind data ends at byte $whole, and what follows is not $kind data (read to line [0-9]* of its text; what came before it is shown)$" "$work/got" ||
      fail "$format trailing, --jobs $jobs: $(grep sqlglean: "$work/got")"
    cmp -s <(grep '^{' "$work/got") <(grep '^{' "$work/expected") || fail "$format trailing, --jobs $jobs: not all shown"
  done
  # From a pipe the same is told, the text before shown as it came.
  cp "$work/cut.$format" "$work/damage/cut"
  (cd "$work/plain" && run_into "$work/expected.stdin" "$sqlglean" log --json - <"$(basename "$big")")
  run_into "$work/got" bash -c "cat '$work/damage/cut' | '$sqlglean' log --json -"
  grep -q "^sqlglean: log: cannot read standard input: $kind data ends early (unexpected end of data), after $((whole * 3 / 4)) of its bytes (read to line [0-9]* of its text; what came before it is shown)$" "$work/got" ||
    fail "$format cut off, pipe: $(grep sqlglean: "$work/got")"
  prefix_of "$work/got" "$work/expected.stdin" || fail "$format cut off, pipe: the text before is not shown"
done

# format reads compressed statements too.
compress gz <"$root/examples/account_query.sql" >"$work/account_query.sql.gz"
run_into "$work/expected" "$sqlglean" format "$root/examples/account_query.sql"
run_into "$work/got" "$sqlglean" format "$work/account_query.sql.gz"
cmp -s "$work/got" "$work/expected" || fail "format, gzip: $(head -3 "$work/got")"

finish "log_compressed_test: all passed"

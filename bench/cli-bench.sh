#!/usr/bin/env bash
# The command line end to end: times `sqlglean format` over a file of logged
# statements (on all cores and on one thread, from the file and from a pipe)
# and over one very wide statement, and `sqlglean epoch` over a file of time
# stamps (from the file and from a pipe), and takes each run's peak resident
# memory; and `sqlglean log` over a generated server log (against format on
# its statements alone); and both commands over one very long line and over
# a log ending in NUL bytes (against the log's rate); and log on the log
# compressed with zstd and gzip (against the tools' decompression alone).
#
#   bench/cli-bench.sh [--quick] [--json FILE] [BUILD_DIR]     (default build/release)
#
# Full: 200 MB of statements (the size of the log the first round was
# measured on), 10 million stamps, a 200,000-column statement
# (and one of 400,000: the memory a statement adds per byte, apart from what
# every run holds);
# median of 5 runs after a warm-up, with hyperfine when it is installed.
# format runs on 1, 2, 4 and 8 threads too, and the library's own one-core
# time on the same statements (bench/library_rate) is set beside --jobs 1.
# --quick: 2 MB, 100,000 stamps, 20,000 columns, one run each: only checks
# that the script still works. The inputs are generated (bench/corpus) into a
# temporary directory (in /dev/shm where it has room), removed at the end.
# Output goes to /dev/null, so the figures are the tool's own, not the disk's.
#
# Peak memory needs GNU time (/usr/bin/time, Debian package "time"); without
# it the column reads n/a. "RSS over base" subtracts the peak of the same
# command on a one-line input: the program, its libraries and their tables.
set -euo pipefail

quick=0
json=
build=build/release
while (($# > 0)); do
  case "$1" in
    --quick) quick=1 ;;
    --json) json=$2; shift ;;
    -*) echo "cli-bench: unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done

sqlglean=$build/cli/sqlglean
make_corpus=$build/bench/make_corpus
for tool in "$sqlglean" "$make_corpus"; do
  if [[ ! -x $tool ]]; then
    echo "cli-bench: $tool is missing; build first (scripts/build.sh release)" >&2
    exit 1
  fi
done

if ((quick)); then
  megabytes=2 stamps=100000 columns=20000 runs=1
else
  megabytes=200 stamps=10000000 columns=200000 runs=5
fi

# The inputs are kept in memory where a tmpfs has room for them: on a
# machine that reclaims cold page cache (as DAMON does here), a file in /tmp
# can drop out of memory between runs, and a run then times the disk.
if [[ -d /dev/shm && -w /dev/shm ]] && (($(df --output=avail -k /dev/shm 2> /dev/null | tail -n 1) > 2 * 1024 * 1024)); then
  work=$(mktemp -d -p /dev/shm)
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
"$make_corpus" statements "$megabytes" > "$work/statements.sql"
"$make_corpus" stamps "$stamps" > "$work/stamps.txt"
"$make_corpus" wide "$columns" > "$work/wide.sql"
"$make_corpus" wide $((2 * columns)) > "$work/wider.sql"
printf 'SELECT statement with ID: 1\r\nSELECT\r\n      T1.A\r\n   FROM T1\r\n' > "$work/tiny.sql"
printf '2005-07-14 10:30:00\n' > "$work/tiny.txt"

have_hyperfine=0
if ((!quick)) && command -v hyperfine > /dev/null; then have_hyperfine=1; fi
have_time=0
if [[ -x /usr/bin/time ]] && /usr/bin/time -f %M true > /dev/null 2>&1; then have_time=1; fi

# Median wall time of a shell command, in seconds.
median_seconds() {
  local command=$1
  if ((have_hyperfine)); then
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/hyperfine.json" \
      "$command" > /dev/null
    python3 -c 'import json,sys; print("%.6f" % json.load(open(sys.argv[1]))["results"][0]["median"])' \
      "$work/hyperfine.json"
    return
  fi
  local times=() start end
  for ((run = 0; run < runs; ++run)); do
    start=$(date +%s%N)
    bash -c "$command"
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {
    m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f\n", m / 1e9 }'
}

# Peak resident memory of a shell command, in KiB ("" without GNU time).
peak_kib() {
  if ((have_time)); then
    /usr/bin/time -f %M -o "$work/time.txt" bash -c "exec $1"
    tail -n 1 "$work/time.txt"
  fi
}

# The runs must succeed and give whole results; this is no timed assertion.
"$sqlglean" epoch --wide < "$work/stamps.txt" > "$work/seconds.txt"
if [[ $(wc -l < "$work/seconds.txt") -ne $stamps ]]; then
  echo "cli-bench: sqlglean epoch did not give one line per stamp" >&2
  exit 1
fi
"$sqlglean" format "$work/statements.sql" > "$work/formatted.sql"
if [[ $(grep -c 'FROM' "$work/formatted.sql") -lt $(grep -c 'statement with ID' "$work/statements.sql") ]]; then
  echo "cli-bench: sqlglean format lost statements" >&2
  exit 1
fi
rm -f "$work/seconds.txt" "$work/formatted.sql"

format_base="'$sqlglean' format '$work/tiny.sql' > /dev/null"
epoch_base="'$sqlglean' epoch < '$work/tiny.txt' > /dev/null"

statement_bytes=$(stat -c %s "$work/statements.sql")
statement_count=$(grep -c 'statement with ID' "$work/statements.sql")
# name ^ input bytes ^ items ^ unit of the items ^ command ^ its one-line base (commands hold pipes)
cases=(
  "format statements^$statement_bytes^$statement_count^statements^'$sqlglean' format '$work/statements.sql' > /dev/null^$format_base"
  "format wide statement^$(stat -c %s "$work/wide.sql")^$columns^columns^'$sqlglean' format '$work/wide.sql' > /dev/null^$format_base"
  "format wide statement, twice the columns^$(stat -c %s "$work/wider.sql")^$((2 * columns))^columns^'$sqlglean' format '$work/wider.sql' > /dev/null^$format_base"
  "epoch stamps^$(stat -c %s "$work/stamps.txt")^$stamps^stamps^'$sqlglean' epoch < '$work/stamps.txt' > /dev/null^$epoch_base"
)

# With a choice of threads, one thread too: what the others add; and the
# rate against the number of workers (1, 2, 4, 8).
if "$sqlglean" format --jobs 1 "$work/tiny.sql" > /dev/null 2>&1; then
  cases+=("format statements, 1 thread^$statement_bytes^$statement_count^statements^'$sqlglean' format --jobs 1 '$work/statements.sql' > /dev/null^$format_base^1")
  for jobs in 2 4 8; do
    cases+=("format statements, $jobs threads^$statement_bytes^$statement_count^statements^'$sqlglean' format --jobs $jobs '$work/statements.sql' > /dev/null^$format_base^$jobs")
  done
fi
# From a pipe the input is streamed: read as it arrives, each statement
# printed once complete, on all cores or one.
cases+=(
  "format statements, pipe^$statement_bytes^$statement_count^statements^cat '$work/statements.sql' | '$sqlglean' format > /dev/null^$format_base"
  "format statements, pipe, 1 thread^$statement_bytes^$statement_count^statements^cat '$work/statements.sql' | '$sqlglean' format --jobs 1 > /dev/null^$format_base"
  "epoch stamps, pipe^$(stat -c %s "$work/stamps.txt")^$stamps^stamps^cat '$work/stamps.txt' | '$sqlglean' epoch > /dev/null^$epoch_base"
)

# The log command on a whole generated server log (bench/corpus/sql_log.cpp),
# and format on the statements of that log alone: the work the log command
# adds to reading and tidying them. 200 MiB in full, 2 MiB quick.
make_sql_log=$build/bench/make_sql_log
if [[ -x $make_sql_log ]]; then
  log_megabytes=$( ((quick)) && echo 2 || echo 200)
  "$make_sql_log" --statements 0 --megabytes "$log_megabytes" > "$work/server.log"
  "$make_sql_log" --statements 0 --megabytes "$log_megabytes" --statements-only > "$work/alone.sql"
  "$make_sql_log" --statements 1 --whole > "$work/tiny.log"
  log_statements=$(grep -c 'statement with ID' "$work/alone.sql")
  if [[ $("$sqlglean" log --lf "$work/server.log" | grep -c ' | cost ') -ne $log_statements ]]; then
    echo "cli-bench: sqlglean log did not list every statement" >&2
    exit 1
  fi
  log_base="'$sqlglean' log '$work/tiny.log' > /dev/null"
  log_bytes=$(stat -c %s "$work/server.log")
  cases+=(
    "log, the whole log^$log_bytes^$log_statements^statements^'$sqlglean' log '$work/server.log' > /dev/null^$log_base"
    "log --summary^$log_bytes^$log_statements^statements^'$sqlglean' log --summary '$work/server.log' > /dev/null^$log_base"
    "log --json^$log_bytes^$log_statements^statements^'$sqlglean' log --json '$work/server.log' > /dev/null^$log_base"
    "log, 1 thread^$log_bytes^$log_statements^statements^'$sqlglean' log --jobs 1 '$work/server.log' > /dev/null^$log_base"
    "format, its statements alone^$(stat -c %s "$work/alone.sql")^$log_statements^statements^'$sqlglean' format '$work/alone.sql' > /dev/null^$format_base"
  )

  # Very long lines, set against the ordinary log's rate (at the end): one
  # line without a line end (a select list written on one line, a log whose
  # line ends were lost), 128 MiB in full, 2 MiB quick; and a crashed log,
  # its records followed by NUL bytes to the end, 100 MiB in full, 2 MiB
  # quick. A line is read in time that grows with it, from a file on all
  # cores as on one.
  line_megabytes=$( ((quick)) && echo 2 || echo 128)
  nul_megabytes=$( ((quick)) && echo 2 || echo 100)
  head -c $((line_megabytes << 20)) /dev/zero | tr '\0' 'x' > "$work/line.sql"
  { "$make_sql_log" --statements 2000 --whole; head -c $((nul_megabytes << 20)) /dev/zero; } > "$work/crashed.log"
  if [[ $("$sqlglean" format "$work/line.sql" | wc -c) -le $((line_megabytes << 20)) ]]; then
    echo "cli-bench: sqlglean format did not give the long line back" >&2
    exit 1
  fi
  crashed_statements=$("$make_sql_log" --statements 2000 --whole --statements-only | grep -c 'statement with ID')
  if [[ $("$sqlglean" log --lf "$work/crashed.log" | grep -ac ' | cost ') -ne $crashed_statements ]]; then
    echo "cli-bench: sqlglean log did not list every statement of the log ending in NUL bytes" >&2
    exit 1
  fi
  line_bytes=$(stat -c %s "$work/line.sql")
  crashed_bytes=$(stat -c %s "$work/crashed.log")
  long_cases=(
    "format, one long line^$line_bytes^1^lines^'$sqlglean' format '$work/line.sql' > /dev/null^$format_base"
    "log, one long line^$line_bytes^1^lines^'$sqlglean' log '$work/line.sql' > /dev/null^$log_base"
    "format, one long line, 1 thread^$line_bytes^1^lines^'$sqlglean' format --jobs 1 '$work/line.sql' > /dev/null^$format_base^1"
    "log, one long line, 1 thread^$line_bytes^1^lines^'$sqlglean' log --jobs 1 '$work/line.sql' > /dev/null^$log_base^1"
    "format, a log ending in NUL bytes^$crashed_bytes^$crashed_statements^statements^'$sqlglean' format '$work/crashed.log' > /dev/null^$format_base"
    "log, a log ending in NUL bytes^$crashed_bytes^$crashed_statements^statements^'$sqlglean' log '$work/crashed.log' > /dev/null^$log_base"
  )
  cases+=("${long_cases[@]}")

  # The same log compressed: read by one thread that decompresses while the
  # workers tidy, against the decompressing tool alone on the same file
  # (8 workers).
  zstd -q -c "$work/server.log" > "$work/server.log.zst"
  gzip -c "$work/server.log" > "$work/server.log.gz"
  cases+=(
    "log, the log as .zst^$log_bytes^$log_statements^statements^'$sqlglean' log --jobs 8 '$work/server.log.zst' > /dev/null^$log_base^8"
    "zstd -d alone^$log_bytes^$log_statements^statements^zstd -d -c '$work/server.log.zst' > /dev/null^$log_base"
    "log, the log as .gz^$log_bytes^$log_statements^statements^'$sqlglean' log --jobs 8 '$work/server.log.gz' > /dev/null^$log_base^8"
    "gzip -d alone^$log_bytes^$log_statements^statements^gzip -d -c '$work/server.log.gz' > /dev/null^$log_base"
  )
fi

printf '%-42s %10s %12s %10s %14s %10s %14s\n' command "input MB" items "median s" "MB/s" "peak MB" "RSS over base"
records=()
declare -A seconds_of bytes_of
for entry in "${cases[@]}"; do
  IFS='^' read -r name bytes items unit command base jobs <<< "$entry"
  seconds=$(median_seconds "$command")
  kib=$(peak_kib "$command")
  base_kib=$(peak_kib "$base")
  rate=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN { printf "%.1f", b / s / 1e6 }')
  peak=n/a over=n/a
  if [[ -n $kib ]]; then
    peak=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')
    over=$(awk -v k="$kib" -v b="$base_kib" 'BEGIN { printf "%.1f", (k - b) / 1024 }')
  fi
  printf '%-42s %10.1f %12s %10s %14s %10s %14s\n' "$name" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$items" "$seconds" "$rate" "$peak" "$over"
  records+=("  {\"name\": \"$name\", \"bytes\": $bytes, \"items\": $items, \"unit\": \"$unit\", \"median_seconds\": $seconds, \"runs\": $runs, \"peak_kib\": ${kib:-null}, \"base_kib\": ${base_kib:-null}, \"jobs\": ${jobs:-null}}")
  seconds_of[$name]=$seconds
  bytes_of[$name]=$bytes
done

# The library's own one-core rate on the same statements, in-process
# (bench/library_rate): what `format --jobs 1` is held against.
library_rate=$build/bench/library_rate
if [[ -x $library_rate ]]; then
  read -r seconds _ library_count < <("$library_rate" "$work/statements.sql" "$runs")
  name="FormatSiebSQL, same statements"
  printf '%-42s %10.1f %12s %10s %14s %10s %14s\n' "$name" \
    "$(awk -v b="$statement_bytes" 'BEGIN { print b / 1e6 }')" "$library_count" "$seconds" \
    "$(awk -v b="$statement_bytes" -v s="$seconds" 'BEGIN { printf "%.1f", b / s / 1e6 }')" n/a n/a
  records+=("  {\"name\": \"$name\", \"bytes\": $statement_bytes, \"items\": $library_count, \"unit\": \"statements\", \"median_seconds\": $seconds, \"runs\": $runs, \"peak_kib\": null, \"base_kib\": null, \"jobs\": 1, \"in_process\": true}")
  seconds_of[$name]=$seconds
fi

# The ratios the targets are stated in, measured again in pairs: the two
# commands of a ratio run one after the other, again and again, and the
# ratio is the median of each pair's quotient. On a shared machine whose
# speed drifts over minutes, the medians above come from different moments;
# a pair's two runs come from the same one. Every other pair runs the
# denominator first, so that neither side always follows the other (and
# finds the cache and the clock as the other left them); 21 pairs, as one
# run's time on a shared machine wanders by a fifth.
pairs=$( ((quick)) && echo 1 || echo 21)
shell_ns=0
one_run_ns() {  # COMMAND: one run's wall time in ns, less a shell's start
  local start end
  start=$(date +%s%N)
  bash -c "$1" || return 1
  end=$(date +%s%N)
  echo $((end - start - shell_ns))
}
shell_ns=$(for ((k = 0; k < 9; ++k)); do one_run_ns ':'; done | sort -n | sed -n 5p)
# NAME NUMERATOR DENOMINATOR: commands, or "library" for the library's own
# one-core time on the statements (bench/library_rate, one run).
paired_ratio() {
  local name=$1 quotients=() k a b
  run_ns() {
    if [[ $1 == library ]]; then
      local seconds
      read -r seconds _ < <("$library_rate" "$work/statements.sql" 1)
      awk -v s="$seconds" 'BEGIN { printf "%d\n", s * 1e9 }'
    else
      one_run_ns "$1"
    fi
  }
  run_ns "$2" > /dev/null && run_ns "$3" > /dev/null  # warm-up
  for ((k = 0; k < pairs; ++k)); do
    if ((k % 2 == 0)); then
      a=$(run_ns "$2") && b=$(run_ns "$3") || return 1
    else
      b=$(run_ns "$3") && a=$(run_ns "$2") || return 1
    fi
    quotients+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.6f", a / b }')")
  done
  local median
  median=$(printf '%s\n' "${quotients[@]}" | sort -g | awk '{q[NR] = $1} END {
    print NR % 2 ? q[(NR + 1) / 2] : (q[NR / 2] + q[NR / 2 + 1]) / 2 }')
  printf '%-58s %8.2fx  (median of %d pairs; lowest %.2f, highest %.2f)\n' "$name" "$median" "$pairs" \
    "$(printf '%s\n' "${quotients[@]}" | sort -g | head -1)" "$(printf '%s\n' "${quotients[@]}" | sort -g | tail -1)"
  records+=("  {\"name\": \"$name\", \"paired_ratio\": $median, \"pairs\": $pairs}")
}
echo
echo "Ratios measured in pairs:"
statements=$work/statements.sql
if "$sqlglean" format --jobs 1 "$work/tiny.sql" > /dev/null 2>&1; then
  paired_ratio "format 1 thread over 8 threads" "'$sqlglean' format --jobs 1 '$statements' > /dev/null" \
    "'$sqlglean' format --jobs 8 '$statements' > /dev/null"
  if [[ -x $library_rate ]]; then
    paired_ratio "format 1 thread over the library in-process" \
      "'$sqlglean' format --jobs 1 '$statements' > /dev/null" library
  fi
fi
paired_ratio "format from a pipe over from the file" "cat '$statements' | '$sqlglean' format > /dev/null" \
  "'$sqlglean' format '$statements' > /dev/null"
if [[ -x $make_sql_log ]]; then
  paired_ratio "log over format on its statements alone" "'$sqlglean' log '$work/server.log' > /dev/null" \
    "'$sqlglean' format '$work/alone.sql' > /dev/null"
  paired_ratio "log on the .zst over zstd -d alone" "'$sqlglean' log --jobs 8 '$work/server.log.zst' > /dev/null" \
    "zstd -d -c '$work/server.log.zst' > /dev/null"
  paired_ratio "log on the .gz over gzip -d alone" "'$sqlglean' log --jobs 8 '$work/server.log.gz' > /dev/null" \
    "gzip -d -c '$work/server.log.gz' > /dev/null"
  paired_ratio "log on the .zst over log on the plain log" \
    "'$sqlglean' log --jobs 8 '$work/server.log.zst' > /dev/null" "'$sqlglean' log --jobs 8 '$work/server.log' > /dev/null"
fi
echo

# The CPUs one by one: the same one-thread run pinned to each CPU in turn. On
# a virtual machine whose CPUs share the host with other guests, one CPU can
# be much slower than another, and a one-thread run is as fast as the CPU it
# lands on. Printed: the sum of the CPUs' speeds alone over the fastest CPU's
# speed, and over the median CPU's.
if ((!quick)) && command -v taskset > /dev/null && "$sqlglean" format --jobs 1 "$work/tiny.sql" > /dev/null 2>&1; then
  mapfile -t cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
  cpu_ns=()
  for cpu in "${cpus[@]}"; do  # the faster of two runs on each
    a=$(one_run_ns "taskset -c $cpu '$sqlglean' format --jobs 1 '$statements' > /dev/null")
    b=$(one_run_ns "taskset -c $cpu '$sqlglean' format --jobs 1 '$statements' > /dev/null")
    cpu_ns+=("$((a < b ? a : b))")
  done
  read -r fastest median slowest over_fastest over_median < <(printf '%s\n' "${cpu_ns[@]}" | sort -n | awk '
    { t[NR] = $1 } END {
      m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      for (k = 1; k <= NR; ++k) { f += t[1] / t[k]; g += m / t[k] }
      printf "%.6f %.6f %.6f %.2f %.2f\n", t[1] / 1e9, m / 1e9, t[NR] / 1e9, f, g }')
  echo "format, 1 thread on each CPU in turn: fastest ${fastest} s, median ${median} s, slowest ${slowest} s;"
  echo "  their speeds alone add up to ${over_fastest}x the fastest one's, ${over_median}x the median one's"
  seconds_list=$(printf '%s\n' "${cpu_ns[@]}" | awk '{ printf "%s%.6f", (NR > 1 ? ", " : ""), $1 / 1e9 }')
  records+=("  {\"name\": \"format 1 thread on each CPU\", \"cpu_seconds\": [$seconds_list], \"ceiling_over_fastest\": $over_fastest, \"ceiling_over_median\": $over_median}")

  # The same runs all at once, one pinned to each CPU. Two CPUs of a guest
  # may be the two threads of one host core, and a busy host slows them all:
  # a CPU's speed alone says little of its speed while the others work. What
  # they do at once, over the fastest CPU's run alone, is what this machine
  # gives separate one-thread runs: the yardstick for 8 workers over
  # --jobs 1. Three rounds; the middle one by that sum.
  rounds=()
  for round in 1 2 3; do
    for cpu in "${cpus[@]}"; do
      one_run_ns "taskset -c $cpu '$sqlglean' format --jobs 1 '$statements' > /dev/null" > "$work/together.$cpu" &
    done
    wait
    rounds+=("$(for cpu in "${cpus[@]}"; do cat "$work/together.$cpu"; done | awk -v fastest="$fastest" '
      { t[NR] = $1; sum += fastest * 1e9 / $1; if (NR == 1 || $1 > worst) worst = $1 } END {
        printf "%.2f %.6f", sum, worst / 1e9; for (k = 1; k <= NR; ++k) printf " %.6f", t[k] / 1e9 }')")
  done
  read -r together worst_together together_seconds < <(printf '%s\n' "${rounds[@]}" | sort -g | sed -n 2p)
  echo "  the same runs all at once, one on each CPU: the slowest took ${worst_together} s;"
  echo "  together they do ${together}x the fastest CPU's work alone"
  together_list=$(tr ' ' '\n' <<< "$together_seconds" | awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $1 }')
  records+=("  {\"name\": \"format 1 thread on every CPU at once\", \"cpu_seconds\": [$together_list], \"together_over_fastest\": $together}")
  echo
fi

# The ratios of the medians above.
ratio() {  # NUMERATOR DENOMINATOR: their quotient, or n/a
  if [[ -n ${seconds_of[$1]:-} && -n ${seconds_of[$2]:-} ]]; then
    awk -v a="${seconds_of[$1]}" -v b="${seconds_of[$2]}" 'BEGIN { printf "%.2f", a / b }'
  else
    echo n/a
  fi
}
echo "format, 8 threads over 1 thread (speed-up): $(ratio "format statements, 1 thread" "format statements, 8 threads")x"
echo "format --jobs 1 over the library in-process (time): $(ratio "format statements, 1 thread" "FormatSiebSQL, same statements")x"
echo "format from a pipe over from the file (time): $(ratio "format statements, pipe" "format statements")x"
# Time per byte over the ordinary log's ("log, the whole log").
if [[ -n ${seconds_of[log, the whole log]:-} ]]; then
  for entry in "${long_cases[@]}"; do
    name=${entry%%^*}
    per_byte=$(awk -v a="${seconds_of[$name]}" -v ab="${bytes_of[$name]}" -v b="${seconds_of[log, the whole log]}" \
      -v bb="${bytes_of[log, the whole log]}" 'BEGIN { printf "%.2f", (a / ab) / (b / bb) }')
    echo "$name over the ordinary log (time per byte): ${per_byte}x"
    records+=("  {\"name\": \"$name over the ordinary log, time per byte\", \"ratio\": $per_byte}")
  done
fi
echo "($runs run(s) each; timer: $( ((have_hyperfine)) && echo hyperfine || echo date); $(nproc) CPUs)"

if [[ -n $json ]]; then
  { echo "["; (IFS=$'\n'; echo "${records[*]}") | sed '$!s/$/,/'; echo "]"; } > "$json"
fi

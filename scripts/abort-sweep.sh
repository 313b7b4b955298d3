#!/usr/bin/env bash
# Runs `log` (and `format`) under address-space limits (ulimit -v) from about
# 50 MB to 1.6 GB, on 1, 2 and 8 workers, in every output mode, from a file
# and from a pipe, and fails on any run that is killed by a signal, prints
# "terminate called" or "Aborted", exits with a status other than 0 or 1, or
# exits 1 without naming its input on standard error; a run still going
# after a minute ($SWEEP_SECONDS) is stopped and counted as failed too. Where memory runs out
# differs from run to run; what may happen then does not.
#
#   scripts/abort-sweep.sh [--quick] SQLGLEAN MAKE_SQL_LOG
#
# The full sweep (about 650 runs on a 76 MB log, a few minutes) is run by
# hand; --quick (a hundred runs on a 20 MB log, about half a minute) runs
# in CTest. A quarter of the log, in UTF-16, is read on 1, 2 and 8 workers too. Not for sanitizer builds: their shadow memory fits under no limit.
# Failures are listed, then the counts.
set -uo pipefail

quick=0
if [[ ${1:-} == --quick ]]; then
  quick=1
  shift
fi
if (($# != 2)); then
  echo "usage: $0 [--quick] SQLGLEAN MAKE_SQL_LOG" >&2
  exit 2
fi
sqlglean=$1
make_sql_log=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ((quick)); then
  megabytes=20
  limits_mb=(50 80 160 1600)
  jobs_list=(1 8)
  format_limits_mb=(60 80 100 160)
else
  megabytes=76
  limits_mb=(48 56 64 72 80 96 112 128 160 192 256 320 400 512 640 800 1024 1600)
  jobs_list=(1 2 8)
  format_limits_mb=("${limits_mb[@]}")
fi
"$make_sql_log" --megabytes "$megabytes" --seed 7 >"$work/sweep.log" || exit 2
"$make_sql_log" --megabytes "$megabytes" --seed 7 --statements-only >"$work/sweep.sql" || exit 2
# A converted log is read by one thread and handed to the workers, where a
# file of bytes is read in parts by the workers themselves.
head -c $((megabytes << 18)) "$work/sweep.log" | iconv -c -f UTF-8 -t UTF-16 >"$work/sweep16.log" || exit 2

seconds=${SWEEP_SECONDS:-60}  # a run takes about a second where memory lasts
runs=0
passed=0
declare -A outcomes  # exit status 0 or 1: how many runs ended so
failures=0

# run LIMIT_MB INPUT(file|pipe) PATH -- ARGS...: one run under the limit; the
# path stands last (or '-' from the pipe).
run() {
  local limit_mb=$1 how=$2 path=$3
  shift 4
  local name status
  runs=$((runs + 1))
  if [[ $how == file ]]; then
    name=$path
    (ulimit -v $((limit_mb * 1024)) && exec timeout -s KILL "$seconds" "$sqlglean" "$@" "$path") </dev/null \
      >/dev/null 2>"$work/err"
  else
    name="standard input"
    cat "$path" | (ulimit -v $((limit_mb * 1024)) && exec timeout -s KILL "$seconds" "$sqlglean" "$@" -) \
      >/dev/null 2>"$work/err"
  fi
  status=$?
  local what="$* ($how, ${limit_mb} MB)"
  local why=""
  if ((status == 137)) && [[ ! -s $work/err ]]; then
    why="still going after $seconds s"
  elif ((status > 128)); then
    why="killed by signal $((status - 128))"
  elif grep -q 'terminate called\|Aborted' "$work/err"; then
    why="aborted"
  elif ((status != 0 && status != 1)); then
    why="exit status $status"
  elif ((status == 1)) && ! grep -qF -- "$name" "$work/err"; then
    why="exit status 1 without naming $name"
  fi
  if [[ -n $why ]]; then
    failures=$((failures + 1))
    echo "FAIL: $what: $why: $(head -c 300 "$work/err" | tr '\n' '|')" >&2
  else
    passed=$((passed + 1))
    outcomes[$status]=$((${outcomes[$status]:-0} + 1))
  fi
}

modes=("" "--json" "--summary" "--slowest 5" "--html $work/report.html")
for limit in "${limits_mb[@]}"; do
  for jobs in "${jobs_list[@]}"; do
    for mode in "${modes[@]}"; do
      for how in file pipe; do
        # shellcheck disable=SC2086  # a mode is its words
        run "$limit" "$how" "$work/sweep.log" -- log --lf -j "$jobs" $mode
      done
    done
  done
done
for limit in "${format_limits_mb[@]}"; do
  for jobs in "${jobs_list[@]}"; do
    run "$limit" file "$work/sweep16.log" -- log --lf -j "$jobs"
  done
done
for limit in "${format_limits_mb[@]}"; do
  for jobs in "${jobs_list[@]}"; do
    for how in file pipe; do
      run "$limit" "$how" "$work/sweep.sql" -- format --lf -j "$jobs"
    done
  done
done

echo "abort sweep: $runs runs, $passed passed (exit 0: ${outcomes[0]:-0}, exit 1 naming the input:" \
  "${outcomes[1]:-0}), $failures failed"
((failures == 0))

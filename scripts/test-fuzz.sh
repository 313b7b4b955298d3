#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, address and
# undefined-behaviour sanitizers, in build/fuzz) and runs each for a while,
# all at once.
#   scripts/test-fuzz.sh [SECONDS]     seconds per target; default 60, or
#                                      $SQLGLEAN_FUZZ_SECONDS when set
#   scripts/test-fuzz.sh 1800          long fuzzing: half an hour per target
# Each run first replays the seeds in fuzz/corpus/<target>/ and what earlier
# runs kept in build/fuzz/corpus/<target>/, then mutates them. A crash, a
# sanitizer report or a broken property fails the script; the input that did
# it lands in build/fuzz/artifacts/<target>/. What the runs find stays in
# build/fuzz/corpus/ for the next run; inputs worth keeping as seeds can be
# minimised into fuzz/corpus/<target>/ with
#   build/fuzz/fuzz/<target>_fuzzer -merge=1 fuzz/corpus/<target> build/fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${SQLGLEAN_FUZZ_SECONDS:-60}}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "test-fuzz: the duration must be a whole number of seconds, not '$seconds'" >&2
  exit 2
fi

if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer -x c++ - -o /dev/null \
     <<<'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' 2>/dev/null; then
  echo "test-fuzz: clang with libFuzzer is missing (Debian: apt-get install clang libclang-rt-14-dev llvm)" >&2
  exit 1
fi

build=build/fuzz
scripts/build.sh fuzz

# target and the longest input it is given
targets=(format_sieb_sql:8192 str_date_to_system_time:512 split_statements:8192 log_reader:8192
         fingerprint:16384 decoding_reader:8192 log_filter:8192)

# ICU collation follows the locale, as in the test suites; the symbolizer
# gives readable stack traces when llvm is installed.
export LC_ALL=C.UTF-8
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  max_len=${entry##*:}
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/logs"
  # The first corpus directory takes new inputs; the seeds stay as they are.
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=25 \
    -print_final_stats=1 -dict="fuzz/$target.dict" -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for k in "${!targets[@]}"; do
  target=${targets[$k]%%:*}
  log=$build/logs/$target.log
  if wait "${pids[$k]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz $target: ${runs:-?} inputs in ${seconds}s (${rate:-?}/s), no failure"
  else
    failed=1
    echo "fuzz $target: FAILED; the end of $log:" >&2
    tail -n 40 "$log" >&2
    echo "reproduce: $build/fuzz/${target}_fuzzer $build/artifacts/$target/<file>" >&2
  fi
done
exit "$failed"

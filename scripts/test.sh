#!/usr/bin/env bash
# Every test. Each stage builds one preset of CMakePresets.json:
#   release    optimised, warnings are errors: the whole suite
#   sanitize   address and undefined-behaviour sanitizers: the whole suite
#   windows    the 32-bit DLL cross-built with mingw-w64: its export table and
#              calling convention from the file, then, where this machine can
#              run 32-bit programs, the host tests and the parity check under
#              Wine (SIEBTIDY_REQUIRE_WINE=1 makes a machine that cannot fail)
#   consumers  the package installed into a temporary prefix and built against
#   fuzz       each libFuzzer target for a minute ($SIEBTIDY_FUZZ_SECONDS)
#   tsan       ThreadSanitizer: the whole suite
#   bench      every benchmark once, in a quick mode
# Each stage prints its time; the last lines list what ran and what was skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

summary=()
skipped=()
started=$SECONDS
windows_log=$(mktemp)
report() {
  local status=$?
  rm -f "$windows_log"
  if ((${#summary[@]} + ${#skipped[@]} > 0)); then
    echo "==== summary ($((SECONDS - started)) s in all)"
    printf '%s\n' "${summary[@]}" "${skipped[@]}"
  fi
  if ((status == 0)); then
    echo "==== all tests passed"
  else
    echo "==== FAILED (exit status $status)"
  fi
}
trap report EXIT

# stage NAME COMMAND...: runs one stage, timed; a failure ends the run.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "==== $name"
  "$@" || status=$?
  local took=$((SECONDS - start))
  echo "==== $name: $took s"
  if ((status != 0)); then
    summary+=("failed   $name ($took s)")
    exit "$status"
  fi
  summary+=("ran      $name ($took s)")
}

suite() {  # preset
  scripts/build.sh "$1"
  ctest --preset "$1" --parallel "$(nproc)"
}

windows() {
  local status=0
  scripts/test-windows.sh | tee "$windows_log" || status=$?
  if ((status == 3)); then
    skipped+=("skipped  Windows host tests and parity check: $(sed -n 's/^test-windows: skipped [^:]*: //p' "$windows_log")")
    return 0
  fi
  return "$status"
}

stage "setup" scripts/setup.sh
stage "release build and suite" suite release
stage "sanitizer build and suite" suite sanitize
stage "Windows DLL (cross-built; host tests and parity under Wine where possible)" windows
stage "installed package and its consumers" scripts/test-consumers.sh
stage "fuzzing (${SIEBTIDY_FUZZ_SECONDS:-60} s per target)" scripts/test-fuzz.sh
stage "ThreadSanitizer build and suite" scripts/test-tsan.sh
stage "benchmarks (quick mode)" bench/run-quick.sh build/release

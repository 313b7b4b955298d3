#!/usr/bin/env bash
# Every test. Each stage builds one preset of CMakePresets.json:
#   release    optimised, warnings are errors: the whole suite
#   sanitize   address and undefined-behaviour sanitizers: the whole suite
#   windows    the 32-bit DLL cross-built with mingw-w64: its export table and
#              calling convention from the file, then the host tests and the
#              parity check under Wine: 32-bit where this machine can run
#              32-bit programs, else the same sources built for 64-bit Windows
#              under 64-bit Wine (SQLGLEAN_WINDOWS=64 forces that fallback;
#              SQLGLEAN_REQUIRE_WINE=1 makes the 32-bit run a must)
#   consumers  the package installed into a temporary prefix and built against
#   fuzz       each libFuzzer target for a minute ($SQLGLEAN_FUZZ_SECONDS)
#   tsan       ThreadSanitizer: the whole suite
#   bench      every benchmark once, in a quick mode
# Each stage prints its time; the last lines list what ran, and how the Windows
# parts ran or why they did not.
set -euo pipefail
cd "$(dirname "$0")/.."

summary=()
details=()  # lines a stage adds under its own: how the Windows parts ran
started=$SECONDS
windows_log=$(mktemp)
report() {
  local status=$?
  rm -f "$windows_log"
  if ((${#summary[@]} > 0)); then
    echo "==== summary ($((SECONDS - started)) s in all)"
    printf '%s\n' "${summary[@]}"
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
    summary+=("failed   $name ($took s)" "${details[@]}")
    exit "$status"
  fi
  summary+=("ran      $name ($took s)" "${details[@]}")
  details=()
}

suite() {  # preset
  scripts/build.sh "$1"
  ctest --preset "$1" --parallel "$(nproc)"
}

# The Windows stage's own lines name each part and how it ran (32-bit,
# 64-bit or not at all, and why).
windows() {
  local status=0 line
  scripts/test-windows.sh | tee "$windows_log" || status=$?
  while IFS= read -r line; do
    details+=("         Windows: $line")
  done < <(sed -n 's/^test-windows: summary: //p' "$windows_log")
  return "$status"
}

stage "setup" scripts/setup.sh
stage "release build and suite" suite release
stage "sanitizer build and suite" suite sanitize
stage "Windows DLL (cross-built; host tests and parity under 32-bit Wine, or 64-bit where 32-bit programs cannot run)" windows
stage "installed package and its consumers" scripts/test-consumers.sh
stage "fuzzing (${SQLGLEAN_FUZZ_SECONDS:-60} s per target)" scripts/test-fuzz.sh
stage "ThreadSanitizer build and suite" scripts/test-tsan.sh
stage "benchmarks (quick mode)" bench/run-quick.sh build/release

#!/usr/bin/env bash
# Long fuzzing: every target for SECONDS (default 1800, half an hour), all at
# once, keeping what the runs find in build/fuzz/corpus/ for the next run.
#   scripts/fuzz-long.sh [SECONDS]
# Inputs worth keeping as seeds can be minimised into fuzz/corpus/<target>/
# with: build/fuzz/fuzz/<target>_fuzzer -merge=1 fuzz/corpus/<target> build/fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/test-fuzz.sh "${1:-1800}"

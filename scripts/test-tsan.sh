#!/usr/bin/env bash
# Builds the project with ThreadSanitizer (preset tsan, build/tsan) and runs the whole
# test suite under it; the thread tests (tests/thread_test.cpp) are the ones
# that put many threads through the library at once, the rest make sure
# nothing else races either. A reported race fails the run.
#   scripts/test-tsan.sh [CTEST-ARGS...]    e.g. -R ThreadTest for the thread tests alone
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh tsan

# The test preset sets TSAN_OPTIONS: halt_on_error, so the first report fails
# its test. ICU is not built with ThreadSanitizer; tests/tsan.supp says what
# that costs.
ctest --preset tsan --parallel "$(nproc)" "$@"

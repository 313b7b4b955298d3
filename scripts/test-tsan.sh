#!/usr/bin/env bash
# Builds the project with ThreadSanitizer in build/tsan and runs the whole
# test suite under it; the thread tests (tests/thread_test.cpp) are the ones
# that put many threads through the library at once, the rest make sure
# nothing else races either. A reported race fails the run.
#   scripts/test-tsan.sh [CTEST-ARGS...]    e.g. -R ThreadTest for the thread tests alone
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/tsan
if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIEBTIDY_WERROR=ON \
    -DSIEBTIDY_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
fi
cmake --build "$build" --parallel

# halt_on_error: the first report fails its test. ICU is not built with
# ThreadSanitizer; tests/tsan.supp says what that costs.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"

#!/usr/bin/env bash
# Every test: the release build (warnings as errors) and the sanitizer build
# run the whole suite; the Windows DLL is tested under Wine; the installed
# package is built against; the fuzz targets run a minute each; a
# ThreadSanitizer build runs the thread tests; the benchmarks run once in a
# quick mode.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

for flavour in release sanitize; do
  echo "==== $flavour build"
  scripts/build.sh "$flavour"
  ctest --test-dir "build/$flavour" --output-on-failure --parallel "$(nproc)"
done

echo "==== Windows DLL under Wine"
scripts/test-windows.sh build/release

echo "==== installed package and its consumers"
scripts/test-consumers.sh build/release

echo "==== fuzzing (a minute per target)"
scripts/test-fuzz.sh 60

echo "==== ThreadSanitizer build"
scripts/test-tsan.sh

echo "==== benchmarks (quick mode)"
bench/run-quick.sh build/release
echo "==== all tests passed"

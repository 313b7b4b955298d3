#!/usr/bin/env bash
# Runs every benchmark once, briefly, so that they keep building and running:
# the Google Benchmark suites, the command-line timing on small inputs, and
# the check that the corpus generator still gives the committed sample.
# For real figures see docs/performance.md ("Running the benchmarks").
set -euo pipefail
build=${1:-build/release}
here=$(dirname "$0")
for bench in "$build"/bench/*_bench; do
  "$bench" --benchmark_min_time=0.01
done
"$here/cli-bench.sh" --quick "$build"
"$here/corpus/make-sample.sh" --check "$build"

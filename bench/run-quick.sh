#!/usr/bin/env bash
# Runs every benchmark once, briefly, so that they keep building and running.
# For real figures run the binaries without --benchmark_min_time.
set -euo pipefail
build=${1:-build/release}
for bench in "$build"/bench/*_bench; do
  "$bench" --benchmark_min_time=0.01
done

#!/usr/bin/env bash
# Writes the small committed sample of the generated corpora (what the
# benchmarks read, in miniature), or with --check confirms that the generator
# still gives exactly these bytes: figures in docs/performance.md stay
# comparable only while it does. After a deliberate change to the generator,
# run this without --check and commit the new sample.
#
#   bench/corpus/make-sample.sh [--check] [BUILD_DIR]     (default build/release)
set -euo pipefail
check=0
build=build/release
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    *) build=$arg ;;
  esac
done
make_corpus=$build/bench/make_corpus
here=$(dirname "$0")

samples=(
  "sample-statements.sql|statements 12k"
  "sample-single-line.sql|statements 6k single-line"
  "sample-stamps.txt|stamps 50"
)
status=0
for entry in "${samples[@]}"; do
  IFS='|' read -r file args <<< "$entry"
  # shellcheck disable=SC2086 # the arguments are meant to split
  if ((check)); then
    if ! cmp -s <("$make_corpus" $args) "$here/$file"; then
      echo "make-sample: the generator no longer gives bench/corpus/$file;" \
           "run bench/corpus/make-sample.sh and commit the new sample" >&2
      status=1
    fi
  else
    "$make_corpus" $args > "$here/$file"
  fi
done
exit "$status"

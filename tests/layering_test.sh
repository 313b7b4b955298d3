#!/usr/bin/env bash
# Each folder of the command line's layers includes only the folders below
# it (docs/architecture.md), and nothing but cli/ and its tests includes
# cli/: a quoted include that crosses a layer upwards fails here, naming the
# file and the line.
#   tests/layering_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# folder: the project folders its files may include ("include/" is always
# allowed: the public headers).
declare -A allowed=(
  [io]="io"
  [statements]="statements io ssqlutils"
  [sqllog]="sqllog io"
  [logprint]="logprint sqllog statements io"
  [fuzz]="fuzz io statements sqllog logprint library platform ssqlutils NuvTime tests"
  [bench]="bench io statements sqllog logprint library platform ssqlutils NuvTime"
)

failures=0
for folder in "${!allowed[@]}"; do
  [[ -d $folder ]] || { echo "layering: no folder $folder" >&2; failures=$((failures + 1)); continue; }
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${rest#*:}")
    top=${header%%/*}
    [[ $header == */* ]] || continue     # a header beside the file
    [[ $top == sqlglean ]] && continue   # include/sqlglean: the public headers
    if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
      echo "layering: $file:$line includes $header, but $folder/ may include only: ${allowed[$folder]} (and the public headers)" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$folder" --include='*.h' --include='*.cpp' || true)
done

if ((failures > 0)); then
  echo "layering: $failures include(s) cross a layer" >&2
  exit 1
fi
echo "layering: every folder includes only the folders below it"

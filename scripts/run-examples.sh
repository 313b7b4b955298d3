#!/usr/bin/env bash
# The main job: builds what is missing, then tidies the bundled examples.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --core
scripts/build.sh release >/dev/null

siebtidy=build/release/cli/siebtidy
for file in examples/*.sql; do
  echo "==== $file"
  "$siebtidy" format --lf "$file"
  echo
done
if [[ -f examples/timestamps.txt ]]; then
  echo "==== examples/timestamps.txt (time stamp -> seconds since 1970)"
  paste -d ' ' <(sed 's/$/  ->/' examples/timestamps.txt) <("$siebtidy" epoch --wide < examples/timestamps.txt)
fi
if [[ -f examples/server.log ]]; then
  echo "==== examples/server.log (siebtidy log --summary: distinct statements by total cost)"
  "$siebtidy" log --summary --lf examples/server.log
fi

#!/usr/bin/env bash
# The main job: builds what is missing, then tidies the bundled examples.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --core
scripts/build.sh release >/dev/null

sqlglean=build/release/cli/sqlglean
for file in examples/*.sql; do
  echo "==== $file"
  "$sqlglean" format --lf "$file"
  echo
done
if [[ -f examples/timestamps.txt ]]; then
  echo "==== examples/timestamps.txt (time stamp -> seconds since 1970)"
  paste -d ' ' <(sed 's/$/  ->/' examples/timestamps.txt) <("$sqlglean" epoch --wide < examples/timestamps.txt)
fi
if [[ -f examples/server.log ]]; then
  echo "==== examples/server.log (sqlglean log --summary: groups of statements by total cost)"
  "$sqlglean" log --summary --lf examples/server.log
fi
if [[ -f examples/server_utf8.log ]]; then
  echo "==== examples/server_utf8.log (sqlglean log --json --slowest 2: UTF-8 without a mark, detected)"
  "$sqlglean" log --json --slowest 2 examples/server_utf8.log
fi
if [[ -f examples/excerpt.log ]]; then
  echo "==== examples/excerpt.log (sqlglean log: an excerpt that starts with the SQL text, its header cut off)"
  "$sqlglean" log --lf examples/excerpt.log
fi
if [[ -f examples/older_server.log ]]; then
  echo "==== examples/older_server.log (sqlglean log --slowest 2: timings that name no cursor, by session)"
  "$sqlglean" log --slowest 2 --lf examples/older_server.log
fi
if [[ -d examples/release ]]; then
  echo "==== examples/release (sqlglean log --baseline: last week's log against this week's, group by group)"
  "$sqlglean" log --lf --baseline examples/release/before.log examples/release/after.log
  echo "==== examples/release/after.log (sqlglean log --anonymize --slowest 1: no literal or value shows)"
  "$sqlglean" log --anonymize --slowest 1 --lf examples/release/after.log
fi

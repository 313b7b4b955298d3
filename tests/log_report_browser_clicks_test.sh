#!/usr/bin/env bash
# The log report clicked in a real browser (tests/report_driver.py drives
# headless Chromium through chromedriver): each sortable heading sorts its
# table's rows both ways, each session opens to its statements, a link opens
# a session, and no script error happens, at a desktop's and a phone's size.
#
#   tests/log_report_browser_clicks_test.sh SQLGLEAN ROOT
#
# Exits 77 (skipped) where Chromium or chromedriver is not installed
# (scripts/setup.sh installs both).
set -uo pipefail
sqlglean=$1
root=$2
browser=$(command -v chromium || command -v chromium-browser || true)
chromedriver=$(command -v chromedriver || true)
if [[ -z $browser || -z $chromedriver ]]; then
  echo "log report clicks test: skipped, Chromium or chromedriver is not installed" \
       "(Debian: apt-get install chromium chromium-driver)"
  exit 77
fi
# shellcheck source=tests/script_support.sh
source "$(dirname "$0")/script_support.sh"

run "html report" 0 "$sqlglean" log --html "$work/report.html" "$root/examples/server.log"
run "html report with a baseline" 0 "$sqlglean" log --html "$work/compared.html" \
  --baseline "$root/examples/release/before.log" "$root/examples/release/after.log"

# Costs and counts past a thousand, written with commas ("1,500.250",
# "1,001"), which sort neither as text nor as what parseFloat reads of them;
# sessions named 0003a2f1:1 and 0003a2f1:10, which sort by their names
# alone, not by the traces that follow them in their cells; groups new and
# gone, whose missing figures ("-") are no numbers.
record() { printf 'SqlLog\tDetail\t4\t%s\t%s\t%s\r\n' "$@"; }
statement() {  # SESSION STAMP ID TABLE SECONDS
  record "$1" "$2" "SELECT statement with ID: $3"
  printf 'SELECT T1.NAME FROM CRMAPP.%s T1 WHERE T1.ROW_ID = :1\r\n' "$4"
  record "$1" "$2" "***** SQL Statement Execute Time for SQL Cursor with ID $3: $5 seconds *****"
}
{
  statement 0003a2f1:1 '2005-07-14 10:30:00' A1 S_ORG_EXT 1500.250
  statement 0003a2f1:1 '2005-07-14 10:30:01' A2 S_CONTACT 999.500
  statement 0003a2f1:2 '2005-07-14 10:30:02' B1 S_ADDR_PER 12.500
  for k in $(seq 1001); do statement 0003a2f1:10 '2005-07-14 10:31:00' "C$k" S_OPTY 0.020; done
} >"$work/after.log"
{
  statement 0003a2f1:1 '2005-07-14 09:30:00' A1 S_ORG_EXT 2.500
  statement 0003a2f1:1 '2005-07-14 09:30:01' A2 S_CONTACT 1200.000
  statement 0003a2f1:3 '2005-07-14 09:30:02' D1 S_PARTY 3.000
} >"$work/before.log"
run "html report of large figures" 0 "$sqlglean" log --html "$work/large.html" --baseline "$work/before.log" \
  "$work/after.log"
grep -q '>1,500.250<' "$work/large.html" || fail "the large figures' page does not write 1,500.250"

if ((failures == 0)); then
  python3 "$(dirname "$0")/report_driver.py" "$chromedriver" "$browser" "$work" \
    "$work/report.html=summary-table,sessions-table" \
    "$work/compared.html=summary-table,baseline-table,sessions-table" \
    "$work/large.html=summary-table,baseline-table,sessions-table" ||
    fail "the report did not behave when clicked (above)"
fi
finish "log report clicks test: the tables sort both ways, the sessions open, no script error"

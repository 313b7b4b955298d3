#!/usr/bin/env bash
# The log report in a real browser: headless Chromium opens the page written
# by `sqlglean log --html` from disk, with no network. The page must run its
# script without an error (it marks its body data-report="ready"; an error
# marks the root data-report-error), and a screenshot must show the plot: the
# timeline's dots in their colours.
#
#   tests/log_report_browser_test.sh SQLGLEAN ROOT [SCREENSHOT.png]
#
# Exits 77 (skipped) where Chromium is not installed (scripts/setup.sh
# installs it). With SCREENSHOT, the screenshot is kept there.
set -uo pipefail
sqlglean=$1
root=$2
keep=${3:-}
browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $browser ]]; then
  echo "log report browser test: skipped, Chromium is not installed (Debian: apt-get install chromium)"
  exit 77
fi
# shellcheck source=tests/script_support.sh
source "$(dirname "$0")/script_support.sh"

"$sqlglean" log --html "$work/report.html" "$root/examples/server.log" || {
  echo "FAIL: sqlglean log --html exited with $?" >&2
  exit 1
}

# A fresh profile each time; nothing is fetched, synced or updated.
run_browser() {
  local profile
  profile=$(mktemp -d "$work/profile.XXXXXX")
  timeout 300 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" "$@" 2>>"$work/browser.log"
}

# fail_in DOM TEXT MESSAGE: a failed check, shown with the piece of the
# dumped page it read: a few hundred characters from TEXT (from the page's
# start when TEXT is not there), so that a failure explains itself.
fail_in() {
  fail "$3"
  python3 - "$1" "$2" >&2 <<'PYTHON'
import sys
page = open(sys.argv[1], encoding="utf-8", errors="replace").read()
at = page.find(sys.argv[2])
print("--- %s, %d bytes, %s:" % (sys.argv[1].rsplit("/", 1)[-1], len(page),
      "from %r" % sys.argv[2] if at >= 0 else "%r not found; its start" % sys.argv[2]))
print(page[max(at, 0):max(at, 0) + 400])
PYTHON
}
# ready DOM WHERE: the page's script ran to its end without an error.
ready() {
  grep -q '<body data-report="ready"' "$1" ||
    fail_in "$1" '<body' "$2: the page's script did not finish (no data-report=\"ready\")"
  local root_element
  root_element=$(grep -o -m1 '<html[^>]*>' "$1")
  [[ $root_element != *data-report-error* ]] || fail "$2: script error: $root_element"
}

run_browser --dump-dom "file://$work/report.html" >"$work/dom.html"
ready "$work/dom.html" "report"
grep -q 'class="statement" id="slow-1"' "$work/dom.html" ||
  fail_in "$work/dom.html" 'id="slowest"' "no slowest statements on the page"
# Every row of the summary has its histogram: a drawing with a bar for each
# decade that holds a cost, and the counts in its title.
rows=$(grep -c '^<tr><td>' "$work/dom.html")
drawings=$(grep -o '<svg class="histogram"' "$work/dom.html" | wc -l)
((rows > 0 && drawings == rows)) ||
  fail_in "$work/dom.html" 'id="summary-table"' "histograms: $drawings drawings for $rows summary rows"
grep -q '<title>≤ 1 µs: 0, ≤ 10 µs: 0, ≤ 100 µs: 0, ≤ 1 ms: 1, ≤ 10 ms: 0, ≤ 100 ms: 0, ≤ 1 s: 0, ≤ 10 s: 1, &gt; 10 s: 0</title>' \
  "$work/dom.html" || fail_in "$work/dom.html" '<svg class="histogram"' "histograms: the costliest group's counts are not named"
# At a phone's width the page runs its script as well.
run_browser --window-size=390,844 --dump-dom "file://$work/report.html" >"$work/phone-dom.html"
ready "$work/phone-dom.html" "phone width"

# A report with a baseline and sessions: their tables, no script error, and
# a link to a session (#session-1) opens its trace.
"$sqlglean" log --html "$work/compared.html" --baseline "$root/examples/release/before.log" \
  "$root/examples/release/after.log" >/dev/null 2>&1 ||
  fail "sqlglean log --html --baseline exited with $?"
for size in 1280,1000 390,844; do
  dom=$work/compared-dom-${size/,/x}.html
  run_browser --window-size=$size --dump-dom "file://$work/compared.html#session-1" >"$dom"
  ready "$dom" "baseline page at $size"
  rows=$(sed -n '/id="baseline-table"/,/<\/table>/p' "$dom" | grep -c '<tr class=')
  ((rows == 4)) || fail_in "$dom" 'id="baseline-table"' "baseline page at $size: $rows rows compared, not 4"
  # The session's row is one line of the page, its trace within it. (Not
  # `sed | grep -q` under pipefail: grep leaves at the first match, and sed,
  # still writing the rest of the page, ends on SIGPIPE when the machine is
  # busy enough to let grep get there first.)
  session=$(grep -o -m1 '<details id="session-1".*</details>' "$dom")
  if [[ $session != '<details id="session-1" open'* ]]; then
    fail_in "$dom" '<details id="session-1"' "baseline page at $size: #session-1 did not open its trace"
  elif [[ $session != *'<ol class="trace"><li>'* ]]; then
    fail_in "$dom" '<details id="session-1"' "baseline page at $size: the opened session shows no statement"
  fi
done
run_browser --window-size=1280,1000 --screenshot="$work/shot.png" "file://$work/report.html" >/dev/null
if [[ ! -s $work/shot.png ]]; then
  fail "no screenshot"
else
  # Count the pixels in the dots' colours (SELECT blue, INSERT/UPDATE
  # orange, DELETE red, drawn at 75% over white) in the screenshot.
  if ! python3 - "$work/shot.png" <<'PYTHON'
import struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + left) & 255
            elif kind == 2: line[i] = (line[i] + up) & 255
            elif kind == 3: line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows

width, height, channels, rows = read_png(sys.argv[1])
# The dots' colours at 75% over white.
colours = [(0x2f, 0x6f, 0xdb), (0xe0, 0x7b, 0x1a), (0xc2, 0x2e, 0x4a)]
blended = [tuple(round(0.75 * c + 0.25 * 255) for c in colour) for colour in colours]
dots = 0
for row in rows:
    for x in range(0, width * channels, channels):
        r, g, b = row[x], row[x + 1], row[x + 2]
        if any(abs(r - c[0]) + abs(g - c[1]) + abs(b - c[2]) <= 30 for c in colours + blended):
            dots += 1
print("screenshot: %dx%d, %d pixels in the dots' colours" % (width, height, dots))
sys.exit(0 if dots >= 200 else 1)
PYTHON
  then
    fail "the screenshot shows no plotted dots"
  fi
  if [[ -n $keep ]]; then cp "$work/shot.png" "$keep"; fi
fi
run_browser --window-size=390,844 --screenshot="$work/phone.png" "file://$work/report.html" >/dev/null
[[ -s $work/phone.png ]] || fail "no screenshot at a phone's width"

# Stamps far apart (one in year 1 among 2005's): the time axis keeps a
# bounded number of ticks and the legend tells the buckets' true width. A
# statement whose timings add to 0 s is a dot; only one without timing
# lines is a ring.
record() { printf 'SqlLog\tDetail\t4\t0003a2f1:0\t%s\t%s\r\n' "$1" "$2"; }
statement() {  # STAMP ID [SECONDS]
  record "$1" "SELECT statement with ID: $2"
  printf 'SELECT T1.NAME FROM CRMAPP.S_ORG_EXT T1 WHERE T1.ROW_ID = :1\r\n'
  if [[ -n ${3:-} ]]; then
    record "$1" "***** SQL Statement Execute Time for SQL Cursor with ID $2: $3 seconds *****"
  fi
}
{
  for k in $(seq 10 39); do statement "2005-07-14 10:30:$k" "A$k" "0.$k"; done
  statement '0001-01-01 00:00:00' FAR 1.5
  statement '2005-07-14 10:31:00' ZERO 0.000
  statement '2005-07-14 10:31:01' UNTIMED
} >"$work/far.log"
"$sqlglean" log --html "$work/far.html" "$work/far.log" || fail "sqlglean log --html far.log exited with $?"
run_browser --dump-dom "file://$work/far.html" >"$work/far-dom.html"
ready "$work/far-dom.html" "far stamps"
canvas=$(grep -o '<canvas id="plot"[^>]*>' "$work/far-dom.html")
ticks=$(sed -n 's/.*data-ticks="\([0-9]*\)".*/\1/p' <<<"$canvas")
[[ -n $ticks ]] && ((ticks >= 2 && ticks <= 12)) || fail "far stamps: ${ticks:-no} ticks on the time axis: $canvas"
[[ $canvas == *'data-dots="32"'* && $canvas == *'data-rings="1"'* ]] ||
  fail "far stamps: 32 dots (the one at 0 s among them) and 1 ring expected: $canvas"
legend=$(grep -o -m1 'total cost per [^<]*' "$work/far-dom.html")
[[ $legend == 'total cost per '*' weeks, about '*' years '* ]] ||
  fail_in "$work/far-dom.html" 'id="legend"' "far stamps: the legend says: $legend"

if ((failures > 0)); then
  echo "--- browser messages:" >&2
  tail -n 20 "$work/browser.log" >&2
  exit 1
fi
echo "log report browser test: the page ran its script and the screenshot shows the plot"

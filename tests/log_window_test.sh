#!/usr/bin/env bash
# `sqlglean log` on a directory of logs, with a window of time (--since,
# --until) and on one session (--session), end to end: what is read, what
# is kept in every output, what standard error says and the exit status.
#   tests/log_window_test.sh SQLGLEAN SOURCE_DIR [MAKE_SQL_LOG]
set -uo pipefail
sqlglean=$1
root=$2
make_sql_log=${3:-}
# shellcheck source=tests/script_support.sh
source "$(dirname "$0")/script_support.sh"

# The FILE:LINE of each statement of a listing, one a line.
locations() { grep -a '^-- [0-9].* | .* | ' "$1" | sed 's/.* | //' | tr -d '\r'; }

# --- A directory stands for its files ---------------------------------------
rolled=$root/tests/logs/rolled
run dir_listing 0 "$sqlglean" log --lf "$rolled"
[[ $(locations "$work/out" | tr '\n' ' ') == "$rolled/server_01.log:1 $rolled/server_01.log:6 $rolled/server_02.log:1 $rolled/server_02.log:7 " ]] ||
  fail "dir_listing: $(locations "$work/out")"
grep -q 'HIDDEN_COL\|ARCHIVED_COL' "$work/out" && fail "dir_listing: a hidden file or a subdirectory was read"
[[ ! -s $work/err ]] || fail "dir_listing: $(cat "$work/err")"
# A trailing slash joins no second one.
run dir_slash 0 "$sqlglean" log --lf "$rolled/"
grep -q "^$rolled/server_01.log:1\$" <<<"$(locations "$work/out")" || fail "dir_slash: $(locations "$work/out")"

# The summary, the slowest, JSON and the report see every statement of every file.
run dir_summary 0 "$sqlglean" log --summary --lf "$rolled"
grep -qx -- '-- 4 statements, 4 groups by shape, 2.965 s in all, ranked by total cost' "$work/out" ||
  fail "dir_summary: $(head -1 "$work/out")"
grep -qxF -- "-- inputs: 2 ($rolled/server_01.log, $rolled/server_02.log)" "$work/out" ||
  fail "dir_summary inputs: $(tail -3 "$work/out")"
grep -qx -- '-- sessions: 1' "$work/out" || fail "dir_summary sessions: $(tail -3 "$work/out")"
run dir_slowest 0 "$sqlglean" log --slowest 1 --lf "$rolled"
[[ $(locations "$work/out") == "$rolled/server_02.log:7" ]] || fail "dir_slowest: $(locations "$work/out")"
run dir_json 0 "$sqlglean" log --json "$rolled"
[[ $(grep -c '"file":"'"$rolled"'/server_0[12].log"' "$work/out") -eq 4 ]] || fail "dir_json: $(cat "$work/out")"
run dir_html 0 "$sqlglean" log --html "$work/dir.html" "$rolled"
grep -qF "$rolled/server_01.log, $rolled/server_02.log &middot;" "$work/dir.html" ||
  fail "dir_html: $(grep -o 'class="inputs">[^<]*' "$work/dir.html")"

# Names in byte order, links to files read, anything else left out (a FIFO
# is never opened, a dangling link is no file); a directory without a file
# is an error naming it, and the other inputs are still read.
mkdir -p "$work/set/sub" "$work/bare/sub" "$work/elsewhere"
cp "$rolled/server_01.log" "$work/set/b.log"
cp "$rolled/server_02.log" "$work/set/B.log"
cp "$rolled/server_01.log" "$work/elsewhere/x.log"
cp "$rolled/server_02.log" "$work/set/sub/c.log"
cp "$rolled/server_02.log" "$work/bare/.hidden.log"
ln -s ../elsewhere/x.log "$work/set/link.log"
ln -s nowhere "$work/set/dangling.log"
ln -s ../elsewhere "$work/set/folder_link"
mkfifo "$work/set/fifo.log"
run dir_kinds 1 timeout 20 "$sqlglean" log --lf "$work/set" "$work/bare" "$rolled/server_01.log"
[[ $(locations "$work/out" | sed 's/:.*//' | uniq | tr '\n' ' ') == "$work/set/B.log $work/set/b.log $work/set/link.log $rolled/server_01.log " ]] ||
  fail "dir_kinds: $(locations "$work/out")"
[[ $(cat "$work/err") == "sqlglean: log: $work/bare: no log file in this directory" ]] || fail "dir_kinds: $(cat "$work/err")"
chmod 000 "$work/bare"
if [[ ! -r $work/bare ]]; then  # not as root
  run dir_unreadable 1 "$sqlglean" log "$work/bare"
  grep -q "^sqlglean: log: cannot read $work/bare: Permission denied" "$work/err" || fail "dir_unreadable: $(cat "$work/err")"
fi
chmod 755 "$work/bare"

# --- A window of time ---------------------------------------------------------
sessions=$root/tests/logs/sessions.log
hour=(--since '2005-07-14 10:00' --until '2005-07-14 11:00')
# From the first second of the hour (10:00:00 is in) to its end (11:00:00 is out).
run window_listing 0 "$sqlglean" log --lf "${hour[@]}" "$sessions"
[[ $(locations "$work/out" | sed 's/.*://' | tr '\n' ' ') == "11 20 28 38 47 56 " ]] || fail "window_listing: $(locations "$work/out")"
[[ $(cat "$work/err") == "sqlglean: log: 6 statements in the window from 2005-07-14 10:00:00 up to 2005-07-14 11:00:00 (1 before it, 1 after it, 0 without a stamp)" ]] ||
  fail "window_listing: $(cat "$work/err")"
# Every output keeps the same statements.
run window_json 0 "$sqlglean" log --json "${hour[@]}" "$sessions"
[[ $(grep -o '"line":[0-9]*' "$work/out" | tr '\n' ' ') == '"line":11 "line":20 "line":28 "line":38 "line":47 "line":56 ' ]] ||
  fail "window_json: $(cut -c1-80 "$work/out")"
run window_summary 0 "$sqlglean" log --summary --lf "${hour[@]}" "$sessions"
grep -qx -- '-- 6 statements, 6 groups by shape, 2.506 s in all, ranked by total cost' "$work/out" ||
  fail "window_summary: $(head -1 "$work/out")"
run window_slowest 0 "$sqlglean" log --slowest 2 --lf --since '2005-07-14 10:00' --until '2005-07-14 10:31' "$sessions"
[[ $(locations "$work/out" | sed 's/.*://' | tr '\n' ' ') == "11 20 " ]] || fail "window_slowest: $(locations "$work/out")"
run window_html 0 "$sqlglean" log --html "$work/window.html" "${hour[@]}" "$sessions"
grep -q 'sessions.log:38' "$work/window.html" || fail "window_html: the costliest in the window is missing"
grep -q 'sessions.log:61' "$work/window.html" && fail "window_html: a statement after the window is shown"
# A date alone is its midnight: a day is --since DAY --until NEXT_DAY.
run window_day 0 "$sqlglean" log --json --since 2005-07-14 --until 2005-07-15 "$sessions"
[[ $(grep -vc "^{\"group\":" "$work/out") -eq 8 && ! -s $work/err ]] || fail "window_day: $(wc -l <"$work/out") $(cat "$work/err")"
# A date without a year is in the current year, as epoch reads it.
run window_no_year 0 "$sqlglean" log --since '07-14 3 pm' "$sessions"
[[ ! -s $work/out ]] || fail "window_no_year: $(head -2 "$work/out")"
grep -qx "sqlglean: log: no statement in the window from $(date +%Y)-07-14 15:00:00 (8 before it, 0 after it, 0 without a stamp)" "$work/err" ||
  fail "window_no_year: $(cat "$work/err")"
# Statements without a stamp (SQL text that no record follows) are left out, and counted.
printf 'SELECT A FROM CRMAPP.S_ORG_EXT\r\n' >"$work/unstamped.log"
run window_no_stamp 0 "$sqlglean" log --summary --lf --since 2005-07-14 "$sessions" "$work/unstamped.log"
grep -q 'in the window from 2005-07-14 00:00:00 (0 before it, 0 after it, 1 without a stamp)' "$work/err" ||
  fail "window_no_stamp: $(cat "$work/err")"
grep -qx -- '-- 8 statements, 8 groups by shape, .*' "$work/out" || fail "window_no_stamp: $(head -1 "$work/out")"
# Usage errors: status 2, naming the option and the text; nothing read.
for case in "--since|soon|log: --since: cannot read 'soon' as a date and time" \
  "--until|10:30|log: --until '10:30' is a time without a date"; do
  IFS='|' read -r option text message <<<"$case"
  run "usage $option $text" 2 "$sqlglean" log "$option" "$text" "$sessions"
  grep -qF "sqlglean: $message" "$work/err" || fail "usage $option $text: $(cat "$work/err")"
  [[ ! -s $work/out ]] || fail "usage $option $text: wrote $(head -1 "$work/out")"
done

# --- One session --------------------------------------------------------------
run session_listing 0 "$sqlglean" log --lf --session 0003a2f1:17 "$sessions"
[[ $(grep -a '^-- 2005' "$work/out" | grep -v ' | SELECT \| | DELETE ') == "-- 2005-07-14 10:00:02 | session 0003a2f1:17, its first statement listed
-- 2005-07-14 10:31:40 | +31 min 38 s after the previous, which took 0.012 s
-- 2005-07-14 10:59:59 | +28 min 19 s after the previous, which took 1.812 s" ]] || fail "session_listing: $(cat "$work/out")"
# The note stands right above the statement's own comment line, its binds under it as before.
grep -A2 -a -- '-- 2005-07-14 10:31:40 | +31' "$work/out" | tail -2 | tr '\n' '|' |
  grep -qxF -- "-- 2005-07-14 10:31:40 | SELECT 0B02 | cost 1.812 s (Execute 1.812) | $sessions:38|-- :1 = '1-P1'|" ||
  fail "session_listing: $(grep -A2 -a -- '+31' "$work/out")"
[[ ! -s $work/err ]] || fail "session_listing: $(cat "$work/err")"
# The same from a pipe, and on every output; with a window, its own statements counted.
cat "$sessions" | "$sqlglean" log --lf --session 0003a2f1:17 >"$work/pipe.out" 2>"$work/err"
diff <(sed "s|$sessions:|-:|" "$work/out") "$work/pipe.out" >/dev/null || fail "session_pipe: $(head -3 "$work/pipe.out")"
run session_json 0 "$sqlglean" log --json --session 0003a2f1:12 "$sessions"
[[ $(grep -o '"line":[0-9]*' "$work/out" | tr '\n' ' ') == '"line":2 "line":11 "line":28 "line":47 "line":61 ' ]] ||
  fail "session_json: $(cut -c1-80 "$work/out")"
run session_summary 0 "$sqlglean" log --summary --lf --session 0003a2f1:12 "${hour[@]}" "$sessions"
grep -qx -- '-- 3 statements, 3 groups by shape, 0.674 s in all, ranked by total cost' "$work/out" ||
  fail "session_summary: $(head -1 "$work/out")"
[[ $(cat "$work/err") == "sqlglean: log: 3 statements of session '0003a2f1:12' in the window from 2005-07-14 10:00:00 up to 2005-07-14 11:00:00 (1 before it, 1 after it, 0 without a stamp)" ]] ||
  fail "session_summary: $(cat "$work/err")"
# A session the log does not have lists those it has; a log without sessions says so.
run session_unknown 1 "$sqlglean" log --session 0003a2f1:1 "$sessions"
[[ $(cat "$work/err") == "sqlglean: log: no statement of session '0003a2f1:1'; the log's sessions (statements): '0003a2f1:12' (5), '0003a2f1:17' (3)" ]] ||
  fail "session_unknown: $(cat "$work/err")"
printf 'SqlLog\tDetail\t2005-07-14 10:30:00\tSELECT statement with ID: 1\r\nSELECT A FROM T\r\n' >"$work/no_session.log"
run session_none 1 "$sqlglean" log --session 1 "$work/no_session.log"
grep -q "^sqlglean: log: no statement of session '1': no record read has a session field" "$work/err" ||
  fail "session_none: $(cat "$work/err")"

# --- A log read in blocks on several workers ----------------------------------
# Larger than a block, with stamps over two hours and two sessions: the
# window and the sessions keep exactly what the whole listing shows in them,
# on one worker or eight.
if [[ -n $make_sql_log ]]; then
  "$make_sql_log" --megabytes 8 --seed 3 >"$work/big.log"
  "$sqlglean" log --json -j 1 "$work/big.log" >"$work/all.json"
  python3 - "$work/all.json" >"$work/expected.lines" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    o = json.loads(line)
    if "group" in o:  # the groups that end --json
        continue
    if o["stamp"] and 1121340600 <= o["seconds"] < 1121344200:  # 11:30 to 12:30
        print(o["line"])
PY
  (($? == 0)) || fail "blocks: the statements' JSON could not be read"
  [[ -s $work/expected.lines ]] || fail "blocks: the generated log has no statement from 11:30 to 12:30"
  for jobs in 1 8; do
    "$sqlglean" log --json -j $jobs --since '2005-07-14 11:30' --until '2005-07-14 12:30' "$work/big.log" 2>/dev/null |
      grep -o '"line":[0-9]*' | sed 's/.*://' >"$work/got.lines"
    cmp -s "$work/got.lines" "$work/expected.lines" || fail "blocks: the window on $jobs worker(s) differs"
  done
  "$sqlglean" log --lf -j 8 "$work/big.log" | locations /dev/stdin >"$work/all.loc"
  total=0
  for session in 0003a2f1:6 0; do
    "$sqlglean" log --lf -j 1 --session $session "$work/big.log" >"$work/one.out" 2>/dev/null
    "$sqlglean" log --lf -j 8 --session $session "$work/big.log" >"$work/eight.out" 2>/dev/null
    cmp -s "$work/one.out" "$work/eight.out" || fail "blocks: session $session differs on 8 workers"
    total=$((total + $(locations "$work/one.out" | wc -l)))
  done
  unsessioned=$("$sqlglean" log --summary --lf "$work/big.log" | sed -n 's/^-- sessions: 2 (and \([0-9]*\) statements without one)/\1/p')
  [[ -n $unsessioned && $((total + unsessioned)) -eq $(wc -l <"$work/all.loc") ]] ||
    fail "blocks: sessions $total + without $unsessioned != $(wc -l <"$work/all.loc")"
fi

# Two generated log sets compared: each row of --baseline against a model
# worked out here from the statements' own JSON (fingerprint and cost), not
# from the command's groups: count, total and nearest-rank p95 on each side,
# the status, the cost added, and the ranking.
if [[ -n $make_sql_log ]]; then
  mkdir -p "$work/week1" "$work/week2"
  "$make_sql_log" --megabytes 2 --seed 11 >"$work/week1/a.log"
  "$make_sql_log" --megabytes 2 --seed 12 >"$work/week1/b.log"
  "$make_sql_log" --megabytes 3 --seed 11 >"$work/week2/a.log"  # the same shapes, and more
  "$make_sql_log" --megabytes 1 --seed 13 >"$work/week2/c.log"
  "$sqlglean" log --json "$work/week1" 2>/dev/null | grep -v '^{"group":' >"$work/week1.json"
  "$sqlglean" log --json "$work/week2" 2>/dev/null | grep -v '^{"group":' >"$work/week2.json"
  "$sqlglean" log --summary --json --baseline "$work/week1" "$work/week2" 2>/dev/null | grep '"status":' >"$work/compared.json"
  python3 - "$work/week1.json" "$work/week2.json" "$work/compared.json" <<'PY' || fail "baseline on generated sets differs from the model"
import json, math, sys
def groups(path):
    costs = {}
    for line in open(path):
        o = json.loads(line)
        costs.setdefault(o["fingerprint"], []).append(round(o["cost"] * 1e9))
    out = {}
    for key, values in costs.items():
        values.sort()
        p95 = values[max(1, math.ceil(0.95 * len(values))) - 1]
        out[key] = (len(values), sum(values), p95)
    return out
before, after = groups(sys.argv[1]), groups(sys.argv[2])
rows = [json.loads(line) for line in open(sys.argv[3])]
assert len(rows) == len(set(before) | set(after)), (len(rows), len(set(before) | set(after)))
previous = None
for r in rows:
    b, a = before.get(r["group"]), after.get(r["group"])
    assert r["status"] == ("both" if a and b else "new" if a else "gone"), r
    for side, model in (("before", b), ("after", a)):
        if model is None:
            assert r[side] is None, r
            continue
        got = r[side]
        assert got["count"] == model[0], (r["group"], side, got, model)
        assert abs(got["total"] * 1e9 - model[1]) < 1e3, (r["group"], side, got, model)
        assert abs(got["p95"] * 1e9 - model[2]) < 1e3, (r["group"], side, got, model)
    added = (a[1] if a else 0) - (b[1] if b else 0)
    assert abs(r["added"] * 1e9 - added) < 1e3, (r, added)
    assert previous is None or previous >= added - 1e3, "not ranked by the cost added"
    previous = added
print("compared", len(rows), "groups:", sum(r["status"] == "both" for r in rows), "in both")
PY
fi

finish "log window: all passed"

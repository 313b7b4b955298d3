#!/usr/bin/env bash
# `sqlglean log` end to end from the shell: options, errors and exit codes,
# standard input, several files, a pipe that pauses, and the bytes of the
# text output.
set -uo pipefail
sqlglean=$1
root=$2
# shellcheck source=tests/script_support.sh
source "$(dirname "$0")/script_support.sh"

T=$'\t'
record() { printf 'SqlLog\tDetail\t4\t0003a2f1:0\t%s\t%s\r\n' "$1" "$2"; }
{
  record '2005-07-14 10:30:00' 'SELECT statement with ID: 1D4A2F10'
  printf 'SELECT\r\n      T1.NAME,\r\n      T1.CONFLICT_ID\r\n   FROM S_ORG T1\r\n   WHERE T1.ROW_ID = :1\r\n\r\n'
  record '2005-07-14 10:30:00' "Bind variable 1: O'Brien"
  record '2005-07-14 10:30:01' '***** SQL Statement Execute Time for SQL Cursor with ID 1D4A2F10: 0.812 seconds *****'
  record '2005-07-14 10:30:02' 'User ADMIN logged off'
} >"$work/a.log"

# The listing: the comment lines and the tidied statement, CR LF unless --lf.
sql=$(printf 'SELECT\r\n\tT1.CONFLICT_ID,\r\n\tT1.NAME\r\n   FROM S_ORG T1\r\n   WHERE T1.ROW_ID = :1')
printf -- "-- 2005-07-14 10:30:00 | SELECT 1D4A2F10 | cost 0.812 s (Execute 0.812) | %s:1\r\n-- :1 = 'O''Brien'\r\n%s\r\n\r\n" \
  "$work/a.log" "$sql" >"$work/a.expected"
run listing 0 "$sqlglean" log "$work/a.log"
cmp -s "$work/out" "$work/a.expected" || fail "listing: $(od -c "$work/out" | head -8)"
tr -d '\r' <"$work/a.expected" >"$work/a.lf"
run listing_lf 0 "$sqlglean" log --lf "$work/a.log"
cmp -s "$work/out" "$work/a.lf" || fail "listing --lf: $(head -3 "$work/out")"

# Standard input (a pipe, read line by line) gives the same, named "-".
sed "s|$work/a.log:1|-:1|" "$work/a.lf" >"$work/stdin.expected"
run stdin 0 "$sqlglean" log --lf <"$work/a.log"
cmp -s "$work/out" "$work/stdin.expected" || fail "stdin: $(head -1 "$work/out")"
cat "$work/a.log" | "$sqlglean" log --lf - >"$work/out" 2>"$work/err"
cmp -s "$work/out" "$work/stdin.expected" || fail "pipe: $(head -1 "$work/out")"

# --inline-binds, --slowest, --other, --summary, --json.
run inline 0 "$sqlglean" log --lf --inline-binds "$work/a.log"
grep -q "WHERE T1.ROW_ID = 'O''Brien'" "$work/out" || fail "inline-binds: $(tail -3 "$work/out")"
run other 0 "$sqlglean" log --other --lf "$work/a.log"
[[ $(cat "$work/out") == "$work/a.log:10:SqlLog${T}Detail${T}4${T}0003a2f1:0${T}2005-07-14 10:30:02${T}User ADMIN logged off" ]] ||
  fail "other: $(cat "$work/out")"
run summary 0 "$sqlglean" log --summary --lf "$work/a.log" "$work/a.log"
grep -q -- '--     1        2        1.624        0.812      0.812      0.812      0.812      0.812        0.812      0.000  ' \
  "$work/out" || fail "summary: $(head -4 "$work/out")"
grep -qx -- '-- costs: <=1us 0 | <=10us 0 | <=100us 0 | <=1ms 0 | <=10ms 0 | <=100ms 0 | <=1s 2 | <=10s 0 | >10s 0' \
  "$work/out" || fail "summary histogram: $(head -6 "$work/out")"
grep -q -- '-- lines: 20 (statement text 14, binds 2, timings 2, other 2)' "$work/out" || fail "summary counts: $(tail -3 "$work/out")"
# --group: statements that differ in their select list's order and a
# literal share a shape, not a text; a table and a session group them too.
{
  record '2005-07-14 10:30:00' 'SELECT statement with ID: 1'
  printf "SELECT T1.NAME, T1.ROW_ID FROM CRMAPP.S_ORG_EXT T1 WHERE T1.LOC = 'A'\r\n"
  record '2005-07-14 10:30:01' '***** SQL Statement Execute Time for SQL Cursor with ID 1: 0.2 seconds *****'
  record '2005-07-14 10:30:02' 'SELECT statement with ID: 2'
  printf "SELECT T1.ROW_ID, T1.NAME FROM CRMAPP.S_ORG_EXT T1 WHERE T1.LOC = 'B'\r\n"
  record '2005-07-14 10:30:03' '***** SQL Statement Execute Time for SQL Cursor with ID 2: 0.0004 seconds *****'
} >"$work/shapes.log"
run group_shape 0 "$sqlglean" log --summary --lf "$work/shapes.log"
head -1 "$work/out" | grep -qx -- '-- 2 statements, 1 group by shape, 0.2004 s in all, ranked by total cost' ||
  fail "group by shape: $(head -1 "$work/out")"
grep -qx -- "-- fingerprint: SELECT T1.NAME, T1.ROW_ID FROM CRMAPP.S_ORG_EXT T1 WHERE T1.LOC = ?" "$work/out" ||
  fail "group by shape, its fingerprint: $(cat "$work/out")"
grep -qx -- '-- costs: <=1us 0 | <=10us 0 | <=100us 0 | <=1ms 1 | <=10ms 0 | <=100ms 0 | <=1s 1 | <=10s 0 | >10s 0' \
  "$work/out" || fail "group by shape, its costs: $(cat "$work/out")"
grep -q "T1.LOC = 'A'" "$work/out" || fail "group by shape: not the costliest statement's text"
run group_exact 0 "$sqlglean" log --summary --group exact --lf "$work/shapes.log"
head -1 "$work/out" | grep -q -- ' 2 groups by text, ' || fail "group exact: $(head -1 "$work/out")"
run group_table 0 "$sqlglean" log --summary --group table --lf "$work/shapes.log" "$work/a.log"
grep -qx -- '-- table: CRMAPP.S_ORG_EXT' "$work/out" && grep -qx -- '-- table: S_ORG' "$work/out" ||
  fail "group table: $(cat "$work/out")"
run group_bad 2 "$sqlglean" log --summary --group shape "$work/a.log"
grep -q "unknown --group 'shape' (fingerprint, exact, table or session)" "$work/err" || fail "group bad: $(cat "$work/err")"
# Nothing found is said, with what was read: no statement at all, or no
# timing that reached one (the costliest are then merely the first).
printf 'hello\nworld\n' >"$work/nothing.log"
run nothing_found 0 "$sqlglean" log "$work/nothing.log"
grep -q '^sqlglean: log: no statement found (lines 2, records 0, ' "$work/err" || fail "nothing_found: $(cat "$work/err")"
record '2005-07-14 10:30:00' 'SELECT statement with ID: 1' >"$work/untimed.log"
printf 'SELECT A FROM T\r\n' >>"$work/untimed.log"
run no_timing 0 "$sqlglean" log --slowest 1 "$work/untimed.log"
grep -q 'no timing line reached a statement .*every cost is 0, so the costliest are the first in the log' "$work/err" ||
  fail "no_timing: $(cat "$work/err")"
# Timings that add to 0 s rank no better than none: said where statements
# are ranked, and the listing is still the first statement.
record '2005-07-14 10:30:00' 'SELECT statement with ID: 1' >"$work/zero.log"
printf 'SELECT A FROM T\r\n' >>"$work/zero.log"
record '2005-07-14 10:30:01' '***** SQL Statement Execute Time for SQL Cursor with ID 1: 0.000 seconds *****' >>"$work/zero.log"
record '2005-07-14 10:30:02' 'SELECT statement with ID: 2' >>"$work/zero.log"
printf 'SELECT B FROM T\r\n' >>"$work/zero.log"
for args in "--slowest 1" "--summary" "--html $work/zero.html"; do
  run "zero_cost $args" 0 "$sqlglean" log $args "$work/zero.log"
  grep -q "^sqlglean: log: every statement's timings add to 0 s (timings 1), so the costliest are the first in the log$" \
    "$work/err" || fail "zero_cost $args: $(cat "$work/err")"
done
run zero_cost_first 0 "$sqlglean" log --slowest 1 --lf "$work/zero.log"
grep -q '| SELECT 1 | cost 0.000 s (Execute 0.000) |' "$work/out" || fail "zero_cost_first: $(cat "$work/out")"
run zero_cost_listing 0 "$sqlglean" log "$work/zero.log"
[[ ! -s $work/err ]] || fail "zero_cost_listing: the plain listing ranks nothing: $(cat "$work/err")"
run timed_says_nothing 0 "$sqlglean" log "$work/a.log"
[[ ! -s $work/err ]] || fail "timed_says_nothing: $(cat "$work/err")"
run json_lf 0 "$sqlglean" log --json --lf "$work/a.log"
python3 -c 'import json,sys; o=json.loads(open(sys.argv[1]).readline()); assert "\r" not in o["sql"] and "\n" in o["sql"], o' "$work/out" ||
  fail "json_lf: every CR LF of the text becomes LF: $(cat "$work/out")"
run json 0 "$sqlglean" log --json "$work/a.log"
python3 -c 'import json,sys; o=json.loads(open(sys.argv[1]).readline()); assert o["binds"]==["O'"'"'Brien"] and o["cost"]==0.812, o' "$work/out" ||
  fail "json: $(cat "$work/out")"
# After the statements, their groups; --summary --json: the groups alone.
python3 -c 'import json,sys; o=[json.loads(l) for l in open(sys.argv[1])]
assert len(o)==2 and o[1]["count"]==1 and o[1]["total"]==0.812 and o[1]["histogram"][6]==[1.0,1], o' "$work/out" ||
  fail "json groups: $(cat "$work/out")"
run summary_json 0 "$sqlglean" log --summary --json --group session "$work/a.log" "$work/a.log"
python3 -c 'import json,sys; o=[json.loads(l) for l in open(sys.argv[1])]
assert len(o)==1 and o[0]["group"]=="0003a2f1:0" and o[0]["count"]==2 and o[0]["median"]==0.812, o' "$work/out" ||
  fail "summary json: $(cat "$work/out")"

# --baseline: the groups of two log sets compared, ranked by the cost added.
before=$root/examples/release/before.log
after=$root/examples/release/after.log
run baseline_text 0 "$sqlglean" log --lf --baseline "$before" "$after"
head -1 "$work/out" | grep -qx -- '-- compared with the baseline, groups by shape: before 10 statements in 3 groups, 0.202 s; after 12 statements in 3 groups, 4.068 s; 1 new, 1 gone; ranked by the cost added' ||
  fail "baseline text heading: $(head -1 "$work/out")"
sed -n 3p "$work/out" | grep -qE -- '^-- +1  both +3 +4 +0\.140 +3\.653 +\+3\.513 +0\.052 +1\.020 +26\.09$' ||
  fail "baseline text, first row: $(sed -n 3p "$work/out")"
grep -qx -- '-- #4: gone (only in the baseline) | 2 runs | total 0.012 s | p95 0.006 s' "$work/out" ||
  fail "baseline text, the gone group: $(cat "$work/out")"
# The comparison agrees with each set's own groups, worked out apart.
"$sqlglean" log --summary --json "$before" >"$work/before.json"
"$sqlglean" log --summary --json "$after" >"$work/after.json"
run baseline_json 0 "$sqlglean" log --summary --json --baseline "$before" "$after"
python3 - "$work/before.json" "$work/after.json" "$work/out" <<'PY' || fail "baseline json: $(cat "$work/out")"
import json, sys
load = lambda p: [json.loads(l) for l in open(p)]
before = {g["group"]: g for g in load(sys.argv[1])}
after = {g["group"]: g for g in load(sys.argv[2])}
lines = load(sys.argv[3])
groups, rows = lines[:len(after)], lines[len(after):]
assert [g["group"] for g in groups] == list(after), "the summary's groups come first"
assert sorted(r["group"] for r in rows) == sorted(set(before) | set(after)), rows
figures = lambda g: None if g is None else {"count": g["count"], "total": g["total"], "p95": g["p95"]}
for r in rows:
    b, a = before.get(r["group"]), after.get(r["group"])
    assert r["before"] == figures(b) and r["after"] == figures(a), r
    assert r["status"] == ("both" if a and b else "new" if a else "gone"), r
    assert abs(r["added"] - ((a or {"total": 0})["total"] - (b or {"total": 0})["total"])) < 1e-9, r
    assert (r["ratio"] is None) == (not (a and b and b["total"] > 0)), r
    if r["ratio"] is not None:
        assert abs(r["ratio"] - a["total"] / b["total"]) < 1e-9, r
added = [r["added"] for r in rows]
assert added == sorted(added, reverse=True), added
assert rows[0]["status"] == "both" and rows[0]["before"]["count"] == 3 and rows[0]["after"]["count"] == 4, rows[0]
PY
# A set given as several --baseline paths is one set; --json ends with the rows.
run baseline_twice 0 "$sqlglean" log --json --baseline "$before" --baseline "$before" "$after"
python3 -c 'import json,sys; o=[json.loads(l) for l in open(sys.argv[1])]; r=[x for x in o if "status" in x]
assert len(o)==12+3+4 and all(x["before"] is None or x["before"]["count"] in (6,10,4) for x in r), r' "$work/out" ||
  fail "baseline twice: $(cat "$work/out")"
run baseline_summary 0 "$sqlglean" log --summary --lf --baseline "$before" "$after"
[[ $(grep -c -- '^-- compared with the baseline' "$work/out") -eq 1 && $(head -1 "$work/out") == "-- 12 statements, 3 groups by shape,"* ]] ||
  fail "baseline after the summary: $(cat "$work/out")"
# "--html -": standard output is the page alone, which holds the comparison.
run baseline_html_stdout 0 "$sqlglean" log --html - --baseline "$before" "$after"
head -c 15 "$work/out" | grep -q '^<!DOCTYPE html>' || fail "baseline --html -: $(head -c 200 "$work/out")"
grep -q 'id="baseline-table"' "$work/out" || fail "baseline --html -: no comparison on the page"
run baseline_missing 2 "$sqlglean" log --baseline
grep -q -- '--baseline needs a log file or a directory of logs' "$work/err" || fail "baseline missing: $(cat "$work/err")"
run baseline_other 2 "$sqlglean" log --other --baseline "$before" "$after"
run baseline_unreadable 1 "$sqlglean" log --baseline "$work/no-such.log" "$after"
grep -q 'no baseline log could be read' "$work/err" || fail "baseline unreadable: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "baseline unreadable: output $(cat "$work/out")"
run slowest 0 "$sqlglean" log --slowest 1 --json "$work/a.log" "$work/a.log"
[[ $(grep -vc '^{"group":' "$work/out") -eq 1 ]] || fail "slowest: $(wc -l <"$work/out") lines"

# Bytes that are not UTF-8: kept in text, converted in JSON (windows-1252
# unless --encoding says otherwise).
{
  record '2005-07-14 10:30:00' 'SELECT statement with ID: 7'
  printf 'SELECT A FROM T\r\n'
  record '2005-07-14 10:30:00' $'Bind variable 1: M\xfcller \x80'
} >"$work/bytes.log"
run bytes_text 0 "$sqlglean" log --lf "$work/bytes.log"
grep -q -e $'-- :1 = \'M\xfcller \x80\'' "$work/out" || fail "text keeps bytes: $(od -c "$work/out" | sed -n 5,8p)"
run bytes_json 0 "$sqlglean" log --json "$work/bytes.log"
grep -q '"binds":\["Müller €"\]' "$work/out" || fail "json converts: $(cat "$work/out")"
run bytes_latin9 0 "$sqlglean" log --json --encoding ISO-8859-15 "$work/bytes.log"
grep -q $'"binds":\\["Müller \xc2\x80"\\]' "$work/out" || fail "latin-9: $(cat "$work/out")"

# Byte-order marks, in a file and from a pipe: a UTF-8 mark is dropped and
# the log read as UTF-8 (whatever --encoding says); UTF-16 and UTF-32 are
# converted as format converts them, or refused naming the character and its line.
{
  record '2005-07-14 10:30:00' 'SELECT statement with ID: 8'
  printf 'SELECT A FROM T\r\n'
  record '2005-07-14 10:30:00' 'Bind variable 1: Müller'
} >"$work/utf8.log"
printf '\xef\xbb\xbf' | cat - "$work/utf8.log" >"$work/mark.log"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$work/utf8.log"; } >"$work/utf16.log"
{ printf '\x00\x00\xfe\xff'; iconv -f UTF-8 -t UTF-32BE "$work/utf8.log"; } >"$work/utf32.log"
for input in mark utf16 utf32; do
  for encoding in windows-1252 ISO-8859-15; do
    run "$input json $encoding" 0 "$sqlglean" log --json --encoding "$encoding" "$work/$input.log"
    grep -q '"line":1,.*"binds":\["Müller"\]' "$work/out" || fail "$input json $encoding: $(cat "$work/out")"
  done
  "$sqlglean" log --json <"$work/$input.log" | grep '"binds":\["Müller"\]' >/dev/null || fail "$input json from a pipe"
  LC_ALL=C run "$input json, C locale" 0 "$sqlglean" log --json "$work/$input.log"
  grep -q '"binds":\["Müller"\]' "$work/out" || fail "$input json, C locale: $(cat "$work/out")"
  run "$input text" 0 "$sqlglean" log --lf "$work/$input.log"
  "$sqlglean" log --lf "$work/utf8.log" | sed "s|utf8.log|$input.log|" | cmp -s - "$work/out" || fail "$input text: $(head -2 "$work/out")"
done
# Each input in its own encoding, in one report: the file in windows-1252
# without a mark as such, the one with a mark as UTF-8, the one given.
run "report of two encodings" 0 "$sqlglean" log --html "$work/two.html" "$work/bytes.log" "$work/mark.log"
grep -q "read as $work/bytes.log: windows-1252 (default), $work/mark.log: UTF-8 (byte-order mark)" "$work/two.html" ||
  fail "report of two encodings: $(grep -o 'read as[^<]*' "$work/two.html")"
grep -q '&#39;Müller €&#39;' "$work/two.html" && grep -q '&#39;Müller&#39;' "$work/two.html" ||
  fail "report of two encodings: the binds are not each read in their file's encoding"
run "report of a given encoding" 0 "$sqlglean" log --encoding ISO-8859-15 --html "$work/given.html" "$work/bytes.log"
grep -q "read as ISO-8859-15 (given)" "$work/given.html" || fail "report of a given encoding: $(grep -o 'read as[^<]*' "$work/given.html")"
# UTF-8 without a mark, as servers in Cyrillic and Greek locales write it:
# read as UTF-8 where the first byte beyond ASCII begins a UTF-8 character.
{
  record '2024-03-05 09:15:00' 'SELECT statement with ID: 3C1F0A22'
  printf "SELECT T1.ROW_ID, T1.NAME FROM CRMAPP.S_ORG_EXT T1\r\n   WHERE T1.NAME = :1 AND T1.LOC = 'Москва'\r\n\r\n"
  record '2024-03-05 09:15:00' 'Bind variable 1: ООО «Северный Ветер»'
  record '2024-03-05 09:15:01' '***** SQL Statement Execute Time for SQL Cursor with ID 3C1F0A22: 0.250 seconds *****'
} >"$work/cyrillic.log"
{
  record '2024-03-05 09:16:00' 'INSERT/UPDATE statement with ID: 5E2B7D01'
  printf 'INSERT INTO CRMAPP.S_CONTACT (ROW_ID, LAST_NAME, CITY) VALUES (:1, :2, :3)\r\n\r\n'
  record '2024-03-05 09:16:00' 'Bind variable 1: 1-ΑΒΓ'
  record '2024-03-05 09:16:00' 'Bind variable 2: Παπαδοπούλου'
  record '2024-03-05 09:16:00' 'Bind variable 3: Θεσσαλονίκη'
  record '2024-03-05 09:16:01' '***** SQL Statement Execute Time for SQL Cursor with ID 5E2B7D01: 0.020 seconds *****'
} >"$work/greek.log"
run cyrillic_json 0 "$sqlglean" log --json "$work/cyrillic.log"
python3 -c 'import json,sys; o=json.loads(open(sys.argv[1]).readline())
assert o["binds"]==["ООО «Северный Ветер»"] and "'"'"'Москва'"'"'" in o["sql"], o' "$work/out" ||
  fail "cyrillic json: $(cat "$work/out")"
run greek_json 0 "$sqlglean" log --json "$work/greek.log"
python3 -c 'import json,sys; o=json.loads(open(sys.argv[1]).readline())
assert o["binds"]==["1-ΑΒΓ","Παπαδοπούλου","Θεσσαλονίκη"], o' "$work/out" || fail "greek json: $(cat "$work/out")"
[[ ! -s $work/err ]] || fail "greek json: $(cat "$work/err")"
# The text output keeps the bytes whatever the encoding.
run cyrillic_text 0 "$sqlglean" log --lf "$work/cyrillic.log"
grep -q -- "-- :1 = 'ООО «Северный Ветер»'" "$work/out" || fail "cyrillic text: $(cat "$work/out")"
# A file, standard input from it, a pipe, one thread or eight: the same.
"$sqlglean" log --json -j 1 "$work/greek.log" "$work/cyrillic.log" | sed '/^{"group":/d' >"$work/utf8.expected"
for way in "-j 8 file" "-j 1 stdin" "-j 8 stdin" "-j 1 pipe" "-j 8 pipe"; do
  set -- $way
  case $3 in
    file) "$sqlglean" log --json "$1" "$2" "$work/greek.log" "$work/cyrillic.log" >"$work/out" ;;
    stdin) { "$sqlglean" log --json "$1" "$2" <"$work/greek.log"; "$sqlglean" log --json "$1" "$2" <"$work/cyrillic.log"; } >"$work/out" ;;
    pipe) { cat "$work/greek.log" | "$sqlglean" log --json "$1" "$2"; cat "$work/cyrillic.log" | "$sqlglean" log --json "$1" "$2"; } >"$work/out" ;;
  esac
  sed -i '/^{"group":/d' "$work/out"  # each run ends with its own groups
  [[ $3 == file ]] || sed -i "s|\"file\":\"-\"|\"file\":\"X\"|" "$work/out"
  [[ $3 == file ]] || sed "s|\"file\":\"[^\"]*\"|\"file\":\"X\"|" "$work/utf8.expected" >"$work/utf8.anyfile"
  cmp -s "$work/out" "$([[ $3 == file ]] && echo "$work/utf8.expected" || echo "$work/utf8.anyfile")" ||
    fail "utf8 $way: $(diff "$work/out" "$work/utf8.expected" | head -4)"
done
# The summary and the report say which encoding each input was read in,
# and what settled it; --encoding overrides what the text shows.
run utf8_summary 0 "$sqlglean" log --summary --lf "$work/greek.log" "$work/cyrillic.log"
[[ $(tail -1 "$work/out") == "-- read as UTF-8 (detected)" ]] || fail "utf8 summary: $(tail -1 "$work/out")"
run mixed_summary 0 "$sqlglean" log --summary --lf "$work/greek.log" "$work/bytes.log" "$work/a.log"
[[ $(tail -1 "$work/out") == "-- read as $work/greek.log: UTF-8 (detected), $work/bytes.log: windows-1252 (default), $work/a.log: windows-1252 (default)" ]] ||
  fail "mixed summary: $(tail -1 "$work/out")"
run ascii_summary 0 "$sqlglean" log --summary "$work/a.log"
[[ $(tail -1 "$work/out") == $'-- read as windows-1252 (default)\r' ]] || fail "ascii summary: $(tail -1 "$work/out" | od -c)"
run utf8_report 0 "$sqlglean" log --html "$work/utf8.html" "$work/cyrillic.log"
grep -q "read as UTF-8 (detected)" "$work/utf8.html" && grep -q '&#39;ООО «Северный Ветер»&#39;' "$work/utf8.html" ||
  fail "utf8 report: $(grep -o 'read as[^<]*' "$work/utf8.html")"
run utf8_given 0 "$sqlglean" log --json --encoding windows-1252 "$work/greek.log"
grep -q '"binds":\["1-Î‘Î’Î“"' "$work/out" || fail "utf8 given: $(cat "$work/out")"
run utf8_given_summary 0 "$sqlglean" log --summary --lf --encoding windows-1252 "$work/greek.log"
[[ $(tail -1 "$work/out") == "-- read as windows-1252 (given)" ]] || fail "utf8 given summary: $(tail -1 "$work/out")"
# A windows-1252 letter alone is no UTF-8: the log stays windows-1252.
{
  record '2024-03-05 09:17:00' 'SELECT statement with ID: 9'
  printf 'SELECT A FROM CRMAPP.S_ORG_EXT\r\n'
  record '2024-03-05 09:17:00' $'Bind variable 1: Caf\xe9 \xc3\xa9'
} >"$work/cafe.log"
run cafe_json 0 "$sqlglean" log --json "$work/cafe.log"
grep -q '"binds":\["Café Ã©"\]' "$work/out" || fail "windows-1252 letter: $(cat "$work/out")"
# Only the first byte beyond ASCII within the first 4 MiB counts: beyond
# them the log stays windows-1252, from a file and from a pipe alike.
{
  for ((k = 0; k < 4200; ++k)); do printf '%01000d\r\n' 0; done
  cat "$work/greek.log"
} >"$work/late.log"
run late_summary 0 "$sqlglean" log --summary --lf "$work/late.log"
[[ $(tail -1 "$work/out") == "-- read as windows-1252 (default)" ]] || fail "late: $(tail -1 "$work/out")"
cat "$work/late.log" | "$sqlglean" log --summary --lf | tail -1 | grep -qx -- "-- read as windows-1252 (default)" ||
  fail "late from a pipe"
head -c 4000000 "$work/late.log" | cat - "$work/greek.log" | "$sqlglean" log --summary --lf | tail -1 |
  grep -qx -- "-- read as UTF-8 (detected)" || fail "within the look ahead, from a pipe"
# Bytes that are not UTF-8 after the look said UTF-8: said, naming the line,
# and shown as U+FFFD, as --encoding UTF-8 shows them.
{
  cat "$work/greek.log"
  record '2024-03-05 09:18:00' 'SELECT statement with ID: A'
  printf 'SELECT A FROM CRMAPP.S_ORG_EXT\r\n'
  record '2024-03-05 09:18:00' $'Bind variable 1: Caf\xe9'
  record '2024-03-05 09:18:00' 'SELECT statement with ID: B'
  printf $'SELECT \xff FROM CRMAPP.S_ORG_EXT\r\n'
} >"$work/broken.log"
for jobs in 1 8; do
  run "broken utf8 -j $jobs" 0 "$sqlglean" log --json -j "$jobs" "$work/broken.log"
  grep -q '"line":8,.*"binds":\["Caf�"\]' "$work/out" || fail "broken utf8 -j $jobs: $(cat "$work/out")"
  [[ $(cat "$work/err") == "sqlglean: log: $work/broken.log:8: bytes that are not UTF-8, in a log read as UTF-8 (its first bytes beyond ASCII are); JSON and the report show each as U+FFFD (--encoding NAME reads the log in another encoding)" ]] ||
    fail "broken utf8 -j $jobs: $(cat "$work/err")"
  "$sqlglean" log --json -j "$jobs" --encoding UTF-8 "$work/broken.log" 2>"$work/err" | cmp -s - "$work/out" ||
    fail "broken utf8 -j $jobs: not as --encoding UTF-8 shows it"
  [[ ! -s $work/err ]] || fail "broken utf8 given: $(cat "$work/err")"
done
"$sqlglean" log --json <"$work/broken.log" 2>&1 >/dev/null | grep -q '^sqlglean: log: standard input:8: bytes that are not UTF-8' ||
  fail "broken utf8 from standard input"

LC_ALL=C run "utf16 refused" 1 "$sqlglean" log --lf "$work/utf16.log"
grep -q "cannot convert $work/utf16.log from UTF-16LE: the character U+00FC on line 3" "$work/err" ||
  fail "utf16 refused: $(cat "$work/err")"
[[ ! -s $work/out ]] || fail "utf16 refused: something was shown"

# The report: written, nothing on standard output, fetches nothing.
run html 0 "$sqlglean" log --html "$work/report.html" "$work/a.log"
[[ ! -s $work/out && -s $work/report.html ]] || fail "html: output or page missing"
grep -q 'data-report="loading"' "$work/report.html" || fail "html: no body mark"
! grep -qE 'https?://|src=' "$work/report.html" || fail "html: refers to something elsewhere"
# Text that would end or confuse the page's script (in the statement, its
# id and a bind value, more than once) stays inside the page's data.
{
  record '2005-07-14 10:30:00' 'SELECT statement with ID: </script>'
  printf "SELECT\r\n      T1.A\r\n   FROM T1\r\n   WHERE T1.B < :1 AND T1.C = '</script><!--'\r\n"
  record '2005-07-14 10:30:00' 'Bind variable 1: <!-- </script> <'
  record '2005-07-14 10:30:01' '***** SQL Statement Execute Time for SQL Cursor with ID </script>: 0.5 seconds *****'
} >"$work/script.log"
run html_script 0 "$sqlglean" log --html "$work/script.html" "$work/script.log"
python3 - "$work/script.html" <<'PY' || fail "html_script: the page's data does not hold the text whole"
import json, sys
page = open(sys.argv[1], encoding="utf-8").read()
mark = '<script type="application/json" id="report-data">'
start = page.index(mark) + len(mark)
data = json.loads(page[start:page.index("</script>", start)])
statement = data["slowest"][0]
assert statement["id"] == "</script>", statement["id"]
assert statement["binds"] == ["<!-- </script> <"], statement["binds"]
assert "T1.B < :1 AND T1.C = '</script><!--'" in statement["sql"], statement["sql"]
assert data["points"][0][3] == "</script>", data["points"][0]
PY
# A report that cannot be written is named before any log is read.
for page in "$work/no/such/dir/r.html" "$work" "$work/a.log/r.html"; do
  run "html_unwritable $page" 1 "$sqlglean" log --html "$page" "$work/a.log"
  grep -q "cannot write the report $page: .* (no log was read)" "$work/err" || fail "html_unwritable $page: $(cat "$work/err")"
done

# A file that cannot be read: named, the others still read, exit 1.
run missing 1 "$sqlglean" log --lf "$work/nope.log" "$work/a.log"
grep -q "cannot read $work/nope.log: No such file or directory" "$work/err" || fail "missing: $(cat "$work/err")"
grep -q 'SELECT 1D4A2F10' "$work/out" || fail "missing: the other file was not read"

# Usage errors exit 2 and name the help.
for args in "--bogus" "--slowest 0" "--slowest x" "--jobs 0" "--summary --other" "--json --other" \
            "--encoding no-such-code-page"; do
  # shellcheck disable=SC2086 # the options are meant to split
  run "usage $args" 2 "$sqlglean" log $args "$work/a.log"
  grep -q "Try 'sqlglean help log'" "$work/err" || fail "usage $args: $(cat "$work/err")"
done
run no_value 2 "$sqlglean" log "$work/a.log" --slowest
grep -q -- '--slowest needs a number' "$work/err" || fail "no_value: $(cat "$work/err")"
# The report never takes the place of a file that is no report, such as the log.
cp "$work/a.log" "$work/keep.log"
run html_over_log 2 "$sqlglean" log --html "$work/keep.log" </dev/null
cmp -s "$work/a.log" "$work/keep.log" || fail "html_over_log: the log was overwritten"
grep -q 'is no report' "$work/err" || fail "html_over_log: $(cat "$work/err")"
run html_again 0 "$sqlglean" log --html "$work/report.html" "$work/a.log"
ls -a "$work" | grep -q '^\.report\.html\..*\.tmp$' && fail "html_again: a temporary file was left beside the page"
# Only a page this command wrote is replaced: one that merely starts as HTML
# pages do is kept.
printf '<!DOCTYPE html>\n<p>notes</p>\n' >"$work/notes.html"
cp "$work/notes.html" "$work/notes.keep"
run html_over_other_page 2 "$sqlglean" log --html "$work/notes.html" "$work/a.log"
cmp -s "$work/notes.html" "$work/notes.keep" || fail "html_over_other_page: the page was overwritten"
# A link is not written through: a dangling one does not make its target.
ln -s "$work/nowhere/x.html" "$work/link.html"
run html_link 2 "$sqlglean" log --html "$work/link.html" "$work/a.log"
grep -q 'is a symbolic link' "$work/err" || fail "html_link: $(cat "$work/err")"
[[ ! -e $work/nowhere ]] || fail "html_link: the link's target was made"
# "-" is standard output, which then holds the page alone.
run html_stdout 0 "$sqlglean" log --html - "$work/a.log"
head -c 15 "$work/out" | grep -q '<!DOCTYPE html>' || fail "html_stdout: $(head -c 100 "$work/out")"
run html_stdout_and_json 2 "$sqlglean" log --html - --json "$work/a.log"
# A FIFO is written to as a stream, never read first (which would wait
# forever), and a device that cannot take the page says so.
mkfifo "$work/page.fifo"
timeout 10 cat "$work/page.fifo" >"$work/from.fifo" &
reader=$!
run html_fifo 0 timeout 10 "$sqlglean" log --html "$work/page.fifo" "$work/a.log"
wait "$reader"
head -c 15 "$work/from.fifo" | grep -q '<!DOCTYPE html>' || fail "html_fifo: $(head -c 100 "$work/from.fifo")"
if [[ -w /dev/full ]]; then
  run html_full 1 "$sqlglean" log --html /dev/full "$work/a.log"
  grep -q 'cannot write the report /dev/full: No space left on device' "$work/err" || fail "html_full: $(cat "$work/err")"
fi
# A path with a line break is said escaped, on one line.
run html_escaped 1 "$sqlglean" log --html "$work/no such"$'\n'"dir/r.html" "$work/a.log"
grep -q 'no such\\ndir/r.html' "$work/err" || fail "html_escaped: $(cat "$work/err")"
run help 0 "$sqlglean" log --help
grep -q -- '--inline-binds' "$work/out" || fail "help"
run help_topic 0 "$sqlglean" help log
grep -q -- '--slowest N' "$work/out" || fail "help log"
grep -q 'sqlglean log' <<<"$("$sqlglean" --help)" || fail "overview names log"

# A bind value runs on over its record's following lines. Comment lines
# escape control bytes, so nothing of a value, an id or a file name ends
# the comment (the rest would be read as SQL) or reaches the terminal raw;
# the value itself stays whole where it is data: inlined and in JSON.
evil="$work/x"$'\n'"DROP TABLE S_ORG;"$'\n'".log"
{
  record '2005-07-14 10:30:00' $'SELECT statement with ID: 1D\e[31m'
  printf 'SELECT T1.NAME FROM CRMAPP.S_ORG T1 WHERE T1.DESC_TEXT = :1 AND T1.LOC = :2\r\n'
  record '2005-07-14 10:30:00' 'Bind variable 1: first line'
  printf 'DROP TABLE S_ORG;\r\n\r\n'
  record '2005-07-14 10:30:00' $'Bind variable 2: \e]0;owned\a'
  record '2005-07-14 10:30:01' 'User ADMIN logged off'
} >"$evil"
run comment_escapes 0 "$sqlglean" log --lf "$evil"
grep -q "^DROP\|^\.log" "$work/out" && fail "comment_escapes: a line escaped its comment: $(cat -A "$work/out")"
grep -qF -- '-- 2005-07-14 10:30:00 | SELECT 1D\x1B[31m | cost 0.000 s (no timing lines) | '"$work"'/x\nDROP TABLE S_ORG;\n.log:1' "$work/out" ||
  fail "comment_escapes: header $(head -1 "$work/out" | cat -A)"
grep -qF -- "-- :1 = 'first line\r\nDROP TABLE S_ORG;'" "$work/out" || fail "comment_escapes: multi-line value $(cat -A "$work/out")"
grep -qF -- "-- :2 = '\x1B]0;owned\x07'" "$work/out" || fail "comment_escapes: ESC in value $(cat -A "$work/out")"
LC_ALL=C grep -q $'\e' "$work/out" && fail "comment_escapes: ESC reached the output"
run multiline_inline 0 "$sqlglean" log --inline-binds "$evil"
grep -qF "T1.DESC_TEXT = 'first line"$'\r\n'"DROP TABLE S_ORG;'" "$work/out" || fail "multiline_inline: $(cat -A "$work/out")"
run multiline_json 0 "$sqlglean" log --json "$evil"
python3 -c 'import json,sys; b=json.loads(open(sys.argv[1]).readline())["binds"]; sys.exit(b != ["first line\r\nDROP TABLE S_ORG;", "\x1b]0;owned\x07"])' "$work/out" ||
  fail "multiline_json: $(cat "$work/out")"

# A pipe that pauses: what is done shows before the input ends, and a
# statement still waiting for its timing waits.
mkfifo "$work/fifo"
"$sqlglean" log --lf <"$work/fifo" >"$work/stream.out" 2>"$work/stream.err" &
reader=$!
exec 3>"$work/fifo"
{
  record '2005-07-14 10:30:00' 'SELECT statement with ID: A'
  printf 'SELECT A FROM T\r\n'
  record '2005-07-14 10:30:00' '***** SQL Statement Execute Time for SQL Cursor with ID A: 0.5 seconds *****'
  record '2005-07-14 10:30:01' 'SELECT statement with ID: B'
  printf 'SELECT B FROM T\r\n'
} >&3
sleep 2.5
grep -q '| SELECT A |' "$work/stream.out" || fail "pause: statement A not shown while the pipe waits"
! grep -q '| SELECT B |' "$work/stream.out" || fail "pause: statement B shown before its timing"
record '2005-07-14 10:30:09' '***** SQL Statement Execute Time for SQL Cursor with ID B: 8 seconds *****' >&3
exec 3>&-
wait "$reader" || fail "pause: exit status $?"
grep -q '| SELECT B | cost 8.000 s (Execute 8.000) | -:4' "$work/stream.out" ||
  fail "pause: B lost its timing: $(cat "$work/stream.out")"

# A pipe that pauses before its first byte beyond ASCII ends the look for
# UTF-8, as documented: the log is windows-1252 from there.
{ cat "$work/a.log"; sleep 1.5; cat "$work/greek.log"; } | "$sqlglean" log --summary --lf | tail -1 |
  grep -qx -- "-- read as windows-1252 (default)" || fail "a pipe that pauses ends the look for UTF-8"

# A timing that comes after a pause (a slow fetch): the listing and JSON
# write it as a record of its own that names its statement; what is written
# at the end (summary, slowest) counts it with its statement. Never dropped.
late_run() {
  local name=$1
  shift
  rm -f "$work/fifo2"
  mkfifo "$work/fifo2"
  "$sqlglean" log "$@" <"$work/fifo2" >"$work/$name.out" 2>"$work/$name.err" &
  local pid=$!
  exec 4>"$work/fifo2"
  {
    record '2005-07-14 10:30:00' 'SELECT statement with ID: A'
    printf 'SELECT A FROM T\r\n'
    record '2005-07-14 10:30:00' '***** SQL Statement Execute Time for SQL Cursor with ID A: 0.5 seconds *****'
  } >&4
  sleep 2.6  # past the look for UTF-8 (1 s) and a pause after it
  {
    record '2005-07-14 10:30:05' '***** SQL Statement Fetch Time for SQL Cursor with ID A: 4.25 seconds *****'
    record '2005-07-14 10:30:06' 'SELECT statement with ID: B'
    printf 'SELECT B FROM T\r\n'
    record '2005-07-14 10:30:06' '***** SQL Statement Execute Time for SQL Cursor with ID B: 1 seconds *****'
  } >&4
  exec 4>&-
  wait "$pid" || fail "$name: exit status $?"
}
late_run late_text --lf
grep -qF -- '-- late timing | SELECT A | Fetch 4.250 s | -:1 | line 4' "$work/late_text.out" ||
  fail "late_text: $(cat "$work/late_text.out")"
grep -q 'unmatched\|reaching no statement' "$work/late_text.err" && fail "late_text: $(cat "$work/late_text.err")"
late_run late_json --json
python3 - "$work/late_json.out" <<'PY' || fail "late_json: $(cat "$work/late_json.out")"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
groups = [l for l in lines if "group" in l]
lines = [l for l in lines if "group" not in l]
assert [l.get("id") for l in lines] == ["A", "A", "B"], lines
assert lines[1]["late_timing"] == {"phase": "Fetch", "seconds": 4.25, "line": 4} and lines[1]["line"] == 1, lines[1]
# The late timing counts in A's group: its cost moved from 0.5 s to 4.75 s.
assert [(g["count"], g["total"], g["max"]) for g in groups] == [(1, 4.75, 4.75), (1, 1.0, 1.0)], groups
assert groups[0]["histogram"][7] == [10.0, 1] and groups[0]["histogram"][6] == [1.0, 0], groups[0]
PY
late_run late_summary --summary --lf
grep -q -- '-- timings 3\|timings 3,' "$work/late_summary.out" || fail "late_summary: counts $(cat "$work/late_summary.out")"
grep -q -- '4.750' "$work/late_summary.out" || fail "late_summary: A's cost $(cat "$work/late_summary.out")"
late_run late_slowest --slowest 1 --lf
grep -qF -- '| SELECT A | cost 4.750 s (Execute 0.500, Fetch 4.250) | -:1' "$work/late_slowest.out" ||
  fail "late_slowest: $(cat "$work/late_slowest.out")"

# --anonymize: no bind value and no literal of the logs in any output.
anon_logs=("$root"/examples/server.log "$root"/examples/excerpt.log "$root"/examples/older_server.log
           "$root"/examples/server_utf8.log "$root"/tests/logs/*.log)
"$sqlglean" log --json "${anon_logs[@]}" >"$work/plain.json" 2>/dev/null
python3 - "$work/plain.json" >"$work/secrets" <<'PY'
import json, re, sys
secrets = set()
for line in open(sys.argv[1], encoding="utf-8"):
    o = json.loads(line)
    for value in o.get("binds") or []:
        if value and len(value.strip()) >= 3:
            secrets.add(value.strip())
    for literal in re.findall(r"'((?:[^']|'')*)'", o.get("sql") or ""):
        if len(literal) >= 3:
            secrets.add(literal)
# Values that any page shows anyway are not looked for: time stamps (the
# records' own) and plain numbers (costs, counts).
for s in sorted(secrets):
    if re.fullmatch(r"[0-9 :.-]+", s):
        continue
    # A line each: a value's first line is enough to find it.
    print(s.splitlines()[0])
PY
[[ $(wc -l <"$work/secrets") -gt 20 ]] || fail "anonymize: too few values to look for ($(wc -l <"$work/secrets"))"
anon_run() {  # NAME OPTIONS...: the output must hold none of the secrets
  local name=$1
  shift
  run "$name" 0 "$sqlglean" log --anonymize "$@" "${anon_logs[@]}"
  local found
  found=$(grep -aFf "$work/secrets" "$work/out" | head -3)
  [[ -z $found ]] || fail "$name: a value or literal shows: $found"
}
anon_run anonymize_text --lf
anon_run anonymize_inline --inline-binds --lf
anon_run anonymize_json --json
anon_run anonymize_summary --summary --group exact
anon_run anonymize_summary_json --summary --json
anon_run anonymize_slowest --slowest 5 --inline-binds
anon_run anonymize_report --html -
anon_run anonymize_baseline --json --baseline "$root/examples/release/before.log"
# The shape stays: as many statements, the same groups by shape.
python3 -c 'import json,sys
a=[json.loads(l) for l in open(sys.argv[1])]; b=[json.loads(l) for l in open(sys.argv[2])]
st=lambda o: [x for x in o if "file" in x and "sql" in x]
assert len(st(a))==len(st(b)), (len(st(a)), len(st(b)))
assert [x["fingerprint"] for x in st(a)]==[x["fingerprint"] for x in st(b)]
assert all(v=="?" for x in st(a) for v in x["binds"] if v is not None)' \
  <("$sqlglean" log --anonymize --json "${anon_logs[@]}" 2>/dev/null) "$work/plain.json" ||
  fail "anonymize: the statements or their shapes differ"
run anonymize_other 2 "$sqlglean" log --anonymize --other "$root/examples/server.log"

# Each form a real log takes, end to end: every statement, bind and timing
# counted, nothing said missing, the same from a pipe.
run forms 0 "$sqlglean" log --summary --lf "$root"/tests/logs/*.log
grep -qx -- '-- 19 statements, 18 groups by shape, 7.898 s in all, ranked by total cost' "$work/out" ||
  fail "forms: $(head -1 "$work/out")"
grep -qx -- '-- lines: 145 (statement text 77, binds 27, echoed binds 2, timings 23, other 16)' "$work/out" ||
  fail "forms: $(grep -- '-- lines' "$work/out")"
[[ ! -s $work/err ]] || fail "forms: $(cat "$work/err")"
for form in "$root"/tests/logs/*.log; do
  "$sqlglean" log --json "$form" >"$work/form.file" 2>/dev/null
  cat "$form" | "$sqlglean" log --json 2>/dev/null | sed 's/"file":"-"/"file":"'"${form//\//\\/}"'"/; s/"first":"-:/"first":"'"${form//\//\\/}"':/' >"$work/form.pipe"
  cmp -s "$work/form.file" "$work/form.pipe" || fail "forms: $form differs from a pipe"
done

# The bundled examples read without a word on standard error, the one in
# UTF-8 as such.
run example 0 "$sqlglean" log --summary "$root/examples/server.log"
[[ ! -s $work/err ]] || fail "example: $(cat "$work/err")"
[[ $(tail -1 "$work/out") == $'-- read as windows-1252 (default)\r' ]] || fail "example: $(tail -1 "$work/out")"
run utf8_example 0 "$sqlglean" log --json "$root/examples/server_utf8.log"
[[ ! -s $work/err ]] || fail "utf8 example: $(cat "$work/err")"
python3 -c 'import json,sys; o=[json.loads(l) for l in open(sys.argv[1]) if not l.startswith("{\"group\":")]
assert len(o)==5 and o[2]["binds"][3]=="Θεσσαλονίκη" and o[1]["binds"][0]=="Иванова" and "«Стандарт»" in o[4]["sql"], o' \
  "$work/out" || fail "utf8 example: $(head -c 600 "$work/out")"

finish "log command line: all checks passed"

#!/usr/bin/env python3
"""Writes the parity corpus: SQL statements as the SQL log holds them and
time stamps in every form the reader knows, some of them unreadable.

Both builds read the same file and their outputs are compared byte for byte,
so the corpus only has to be varied, not checked. The seed makes it the same
on every run.

Record format, binary-safe: a line "S <length>" (statement) or "D <length>"
(date text), then that many bytes, then a line feed.

    generate_corpus.py [--seed N] [--statements N] [--dates N] OUTPUT
"""

import argparse
import random

TABLES = ["S_ORG_EXT", "S_CONTACT", "S_OPTY", "S_ADDR_ORG", "S_EVT_ACT", "S_SRV_REQ",
          "S_ASSET", "S_PROD_INT", "S_PARTY", "S_POSTN", "S_BU", "S_ORDER", "S_ORDER_ITEM",
          "S_DOC_QUOTE", "S_QUOTE_ITEM", "S_LST_OF_VAL", "S_USER", "S_EMPLOYEE_ATX"]
COLUMNS = ["ROW_ID", "CREATED", "CREATED_BY", "LAST_UPD", "LAST_UPD_BY", "MODIFICATION_NUM",
           "CONFLICT_ID", "DB_LAST_UPD", "DB_LAST_UPD_SRC", "NAME", "LOC", "PAR_ROW_ID",
           "BU_ID", "PR_POSTN_ID", "PR_ADDR_ID", "STAT_CD", "TYPE_CD", "DESC_TEXT",
           "INTEGRATION_ID", "ACTIVE_FLG", "PRTNR_FLG", "CUST_STAT_CD", "OU_NUM", "MAIN_PH_NUM",
           "EMAIL_ADDR", "FST_NAME", "LAST_NAME", "MID_NAME", "PER_TITLE", "X_SEGMENT_CD",
           "X_REGION", "X_ATTRIB_01", "X_ATTRIB_02", "X_ATTRIB_10", "X_ATTRIB_11", "SUM_REVN_AMT",
           "CURCY_CD", "EXCH_DT", "PROD_ID", "QTY_REQ", "ACCNT_ID", "CON_ID", "OPTY_ID",
           "TODO_CD", "EVT_STAT_CD", "APPT_START_DT", "TARGET_OU_ID", "SR_NUM", "SEV_CD",
           "PRI_LST_ID", "ALIAS_NAME", "DUNS_NUM", "VALID_FROM_DT", "FROM_DT", "TO_DT"]
ALIASES = ["ACCT_NAME", "OPTY_NAME", "CON_LAST", "ORDER_TOTAL", "REGION", "X1", "SEG"]
LITERALS = ["'Y'", "'N'", "'N/A'", "'-'", "'Active'", "'In-Progress'", "'O''Brien'", "0", "1",
            "'YYYY-MM-DD'", "'Closed - Won'", "NULL"]
HINTS = ["/*+ ALL_ROWS */", "/*+ FIRST_ROWS */", "/*+ INDEX(T1 S_ORG_EXT_U1) */"]


def column(rng, aliases):
    alias = rng.choice(aliases)
    name = rng.choice(COLUMNS)
    form = rng.random()
    if form < 0.70:
        return f"{alias}.{name}"
    if form < 0.78:
        return f"NVL({alias}.{name}, {rng.choice(aliases)}.{rng.choice(COLUMNS)})"
    if form < 0.84:
        return f"TO_CHAR({alias}.{name}, 'YYYY-MM-DD HH24:MI:SS')"
    if form < 0.88:
        return f"{alias}.{name} {rng.choice(ALIASES)}"
    if form < 0.92:
        return (f"DECODE({alias}.{name}, {rng.choice(LITERALS)}, {rng.choice(LITERALS)}, "
                f"{rng.choice(LITERALS)})")
    if form < 0.95:
        return f"UPPER({alias}.{name})"
    if form < 0.97:
        return f"{alias}.{name} || '-' || {rng.choice(aliases)}.{rng.choice(COLUMNS)}"
    return f"COUNT(*)"


def case_variant(rng, text):
    """The same column in another letter case, as logs repeat them."""
    choice = rng.random()
    if choice < 0.5:
        return text.lower()
    return "".join(c.lower() if rng.random() < 0.5 else c for c in text)


def columns_for(rng, count, aliases):
    items = []
    while len(items) < count:
        roll = rng.random()
        if items and roll < 0.08:
            items.append(case_variant(rng, rng.choice(items)))   # repeat, other case
        elif items and roll < 0.12:
            items.append(rng.choice(items))                      # exact repeat
        else:
            items.append(column(rng, aliases))
    return items


def from_and_where(rng, aliases, eol):
    lines = ["   FROM "]
    for i, alias in enumerate(aliases):
        comma = "," if i + 1 < len(aliases) else ""
        lines.append(f"       CRMAPP.{rng.choice(TABLES)} {alias}{comma}")
    if rng.random() < 0.85:
        lines.append("   WHERE ")
        conditions = []
        for alias in aliases[1:]:
            conditions.append(f"{aliases[0]}.ROW_ID = {alias}.PAR_ROW_ID (+)")
        conditions.append(f"({aliases[0]}.ROW_ID = :{rng.randint(1, 9)})")
        if rng.random() < 0.2:
            conditions.append(f"{aliases[0]}.PAR_ROW_ID IN (SELECT T9.ROW_ID FROM CRMAPP.S_ORG_EXT T9)")
        for i, condition in enumerate(conditions):
            tail = " AND" if i + 1 < len(conditions) else ""
            lines.append(f"      {condition}{tail}")
    if rng.random() < 0.3:
        lines.append("   ORDER BY ")
        lines.append(f"      {aliases[0]}.{rng.choice(COLUMNS)}")
    return eol.join(lines) + (eol if rng.random() < 0.8 else "")


def multi_line_statement(rng):
    eol = "\r\n" if rng.random() < 0.9 else "\n"
    aliases = [f"T{n}" for n in rng.sample(range(1, 46), rng.randint(1, 6))]
    count = rng.randint(10, 300)
    items = columns_for(rng, count, aliases)
    text = ""
    if rng.random() < 0.7:
        text += f"SELECT statement with ID: {rng.getrandbits(32):08X}{eol}"
    keyword = "SELECT"
    roll = rng.random()
    if roll < 0.08:
        keyword += " DISTINCT"
    elif roll < 0.14:
        keyword += " " + rng.choice(HINTS)
    lines = [keyword]
    for i, item in enumerate(items):
        comma = "," if i + 1 < len(items) else ""
        if rng.random() < 0.03 and item.startswith("DECODE("):
            item = item.replace(", ", f",{eol}         ", 2)      # a call over three lines
        lines.append(f"      {item}{comma}")
    text += eol.join(lines) + eol
    text += from_and_where(rng, aliases, eol)
    return text


def single_line_statement(rng):
    aliases = [f"T{n}" for n in rng.sample(range(1, 46), rng.randint(1, 3))]
    items = columns_for(rng, rng.randint(1, 40), aliases)
    keyword = "SELECT"
    roll = rng.random()
    if roll < 0.15:
        keyword += " DISTINCT"
    elif roll < 0.25:
        keyword += " " + rng.choice(HINTS)
    gap = " " * rng.choice([1, 1, 2, 3, 4, 5])
    text = f"{keyword} {', '.join(items)}{gap}FROM CRMAPP.{rng.choice(TABLES)} {aliases[0]}"
    if rng.random() < 0.5:
        text += f" WHERE {aliases[0]}.ROW_ID = :1"
    if rng.random() < 0.3:
        text += "\r\n"
    if rng.random() < 0.3:
        text = f"SELECT statement with ID: {rng.getrandbits(32):08X}\r\n" + text
    return text


def other_statement(rng):
    """Statements the formatter leaves alone apart from the header."""
    alias = f"T{rng.randint(1, 45)}"
    table = rng.choice(TABLES)
    forms = [
        f"INSERT/UPDATE statement with ID: {rng.getrandbits(16):04X}\r\n"
        f"UPDATE CRMAPP.{table} SET\r\n      LAST_UPD = :1,\r\n      MODIFICATION_NUM = :2\r\n"
        f"   WHERE ROW_ID = :3 AND MODIFICATION_NUM = :4\r\n",
        f"INSERT/UPDATE statement with ID: {rng.getrandbits(16):04X}\r\n"
        f"DELETE FROM CRMAPP.{table} WHERE ROW_ID = :1\r\n",
        f"SELECT\r\n      {alias}.ROW_ID,\r\n      (SELECT MIN(T2.CREATED) FROM CRMAPP.S_EVT_ACT T2)\r\n"
        f"   FROM \r\n       CRMAPP.{table} {alias}\r\n",
        f"SELECT \r\n \t \r\n FROM CRMAPP.{table}\r\n",
        f"SELECT COUNT(*) FROM CRMAPP.{table} {alias}",
    ]
    return rng.choice(forms)


def statement(rng):
    roll = rng.random()
    if roll < 0.70:
        return multi_line_statement(rng)
    if roll < 0.92:
        return single_line_statement(rng)
    return other_statement(rng)


def blanks(rng):
    return " " * rng.choice([0, 0, 0, 0, 1, 2])


def date_part(rng):
    year = rng.choice([rng.randint(1, 9999), rng.randint(1890, 2110), rng.randint(1960, 2040)])
    month = rng.randint(1, 12)
    day = rng.randint(1, 31 if rng.random() < 0.1 else 28)
    roll = rng.random()
    if roll < 0.75:
        return f"{year:04d}-{month:02d}-{day:02d}"
    if roll < 0.85:
        return f"{year % 100:02d}-{month}-{day}"                  # two-digit year
    if roll < 0.92:
        return f"{month}-{day}"                                   # year of the clock
    sep = blanks(rng)
    return f"{year}{sep}-{sep}{month}{sep}-{sep}{day}"


def time_part(rng):
    hour = rng.randint(0, 23)
    minute = rng.randint(0, 59)
    second = rng.randint(0, 59)
    millisecond = rng.choice([0, 500, 499, 501, 5, 50, rng.randint(0, 999)])
    roll = rng.random()
    if roll < 0.35:
        return f"{hour:02d}:{minute:02d}:{second:02d}"
    if roll < 0.60:
        return f"{hour:02d}:{minute:02d}:{second:02d}.{millisecond:03d}"
    if roll < 0.70:
        return f"{hour:02d}:{minute:02d}"
    twelve = rng.randint(1, 12)
    mark = rng.choice(["AM", "PM", "am", "pm", "Am", "pM"])
    if roll < 0.85:
        return f"{twelve}:{minute:02d}{blanks(rng)}{mark}"
    if roll < 0.92:
        return f"{mark} {twelve}:{minute:02d}"
    return f"{twelve} {mark}"


GARBAGE = ["abc", "", " ", "2005/07/14", "2005-07-14T10:30:00", "2005-13-01", "2005-02-30",
           "24:00", "10:20:30:40 PM", "1899-12-29 24:00", "\t2005-07-14", "2005-07-14\t10:00",
           "13:00 PM", "0:00 AM", "10000-01-01", "7-14-", "2005-07-14--", "PM", "--", "::"]


def date_text(rng):
    roll = rng.random()
    if roll < 0.45:
        text = f"{date_part(rng)} {time_part(rng)}"
    elif roll < 0.65:
        text = date_part(rng)
    elif roll < 0.78:
        text = time_part(rng)
    elif roll < 0.90:
        text = rng.choice(GARBAGE)
    else:
        text = "".join(rng.choice("0123456789-: .APMapm") for _ in range(rng.randint(1, 24)))
    return blanks(rng) + text + blanks(rng)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=20050714)
    parser.add_argument("--statements", type=int, default=3000)
    parser.add_argument("--dates", type=int, default=3000)
    parser.add_argument("output")
    arguments = parser.parse_args()
    rng = random.Random(arguments.seed)
    records = [("S", statement(rng)) for _ in range(arguments.statements)]
    records += [("D", date_text(rng)) for _ in range(arguments.dates)]
    rng.shuffle(records)
    with open(arguments.output, "wb") as corpus:
        for kind, text in records:
            data = text.encode("ascii")
            corpus.write(f"{kind} {len(data)}\n".encode("ascii") + data + b"\n")


if __name__ == "__main__":
    main()

/*
 * Generates synthetic benchmark input from one seeded CorpusRandom, so the same seed always gives
 * the same text: CRM-style SQL log statements in a single-line or multi-line layout, a wide
 * statement with many distinct columns, and lines of date-time stamps in the log's own forms.
 * AppendLogStatement draws the select items first, each seeing the ones before it, then writes the
 * SELECT list and hands off to AppendTables. StampBatchFromLines turns stamp lines into
 * NUL-terminated strings and views that point into one shared buffer.
 */
#include "bench/corpus/log_corpus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "statements/statement_splitter.h"

namespace sqlglean::bench {
namespace {

// Column and table names of the kind the CRM schema uses.
constexpr std::array<std::string_view, 64> kColumnNames = {
    "ROW_ID", "CREATED", "CREATED_BY", "LAST_UPD", "LAST_UPD_BY", "MODIFICATION_NUM", "CONFLICT_ID",
    "DB_LAST_UPD", "DB_LAST_UPD_SRC", "PAR_ROW_ID", "NAME", "LOC", "OU_NUM", "OU_TYPE_CD", "BU_ID",
    "PR_POSTN_ID", "PR_ADDR_ID", "PR_EMP_ID", "PR_DEPT_OU_ID", "PR_CON_ID", "FST_NAME", "LAST_NAME",
    "MID_NAME", "PER_TITLE", "JOB_TITLE", "EMAIL_ADDR", "WORK_PH_NUM", "FAX_PH_NUM", "CELL_PH_NUM",
    "HOME_PH_NUM", "STATUS_CD", "TYPE_CD", "SUB_TYPE_CD", "PRIORITY_CD", "STAGE_CD", "ACTIVE_FLG",
    "PRIV_FLG", "DISA_CLEANSE_FLG", "CUST_STAT_CD", "INT_ORG_FLG", "ADDR", "ADDR_LINE_2", "CITY",
    "STATE", "ZIPCODE", "COUNTRY", "PROVINCE", "COUNTY", "CURCY_CD", "EXCH_DATE", "START_DT",
    "END_DT", "DUE_DT", "TODO_PLAN_START_DT", "TODO_ACTL_END_DT", "DESC_TEXT", "COMMENTS",
    "INTEGRATION_ID", "ALIAS_NAME", "MASTER_OU_ID", "PAR_OU_ID", "VALID_FROM_DT",
    "ASGN_USR_EXCLD_FLG", "X_ATTRIB_01"};

// Table t is written as kTables[(t - 1) % 16], so T1 is always S_ORG_EXT and the names wrap after
// sixteen tables.
constexpr std::array<std::string_view, 16> kTables = {
    "S_ORG_EXT", "S_PARTY", "S_CONTACT", "S_ADDR_PER", "S_POSTN", "S_USER", "S_EVT_ACT", "S_OPTY",
    "S_SRV_REQ", "S_ASSET", "S_PROD_INT", "S_ORDER", "S_BU", "S_ORG_BU", "S_CON_ADDR",
    "S_ACCNT_POSTN"};

// SelectItem relies on each template holding exactly one "%s", which it replaces with a column.
constexpr std::array<std::string_view, 6> kCallTemplates = {
    "NVL(%s, 'N')", "TO_CHAR(%s, 'YYYY-MM-DD HH24:MI:SS')", "DECODE(%s, 'Y', 'Y', 'N')",
    "UPPER(%s)", "NVL(%s, 0) + 1", "SUBSTR(%s, 1, 30)"};

void AppendNumber(std::string& out, unsigned value) { out += std::to_string(value); }

template <std::size_t N>
std::string_view Pick(CorpusRandom& random, const std::array<std::string_view, N>& choices) {
  return choices[static_cast<std::size_t>(random.Below(static_cast<int>(N)))];
}

// "T3.LAST_UPD", or a custom extension column "T3.X_NAME_17".
std::string PlainColumn(CorpusRandom& random, int tables) {
  // One draw in five (Below(5) == 0) makes an extension column such as "T2.X_CITY_42", numbered 0
  // to 99.
  std::string column = "T";
  AppendNumber(column, static_cast<unsigned>(random.Between(1, tables)));
  column += '.';
  if (random.Below(5) == 0) {
    column += "X_";
    column += Pick(random, kColumnNames);
    column += '_';
    AppendNumber(column, static_cast<unsigned>(random.Below(100)));
  } else {
    column += Pick(random, kColumnNames);
  }
  return column;
}

// Only ASCII capitals are folded, which is enough for the generated identifiers.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// One select-list item. In the multi-line layout a call may break after its
// first argument, as the log writes long calls.
std::string SelectItem(CorpusRandom& random, int tables, SelectLayout layout,
                       const std::vector<std::string>& earlier) {
  // pick 0–3 repeats an earlier item in lower case, 4–13 makes a call and the rest a plain column;
  // with no earlier item, 0–3 also makes a call.
  const int pick = random.Below(100);
  if (pick < 4 && !earlier.empty()) {
    return Lowered(
        earlier[static_cast<std::size_t>(random.Below(static_cast<int>(earlier.size())))]);
  }
  if (pick < 14) {
    const std::string_view shape = Pick(random, kCallTemplates);
    const std::string argument = PlainColumn(random, tables);
    const std::size_t hole = shape.find("%s");
    std::string call(shape.substr(0, hole));
    call += argument;
    std::string_view rest = shape.substr(hole + 2);
    // Only a template whose remainder starts with ", " can break, one time in four: "NVL(%s, 'N')"
    // becomes "NVL(T1.NAME,\r\n         'N')".
    if (layout == SelectLayout::kMultiLine && rest.starts_with(", ") && random.Below(4) == 0) {
      call += ",\r\n         ";
      rest.remove_prefix(2);
    }
    call += rest;
    return call;
  }
  // A statement names each column once (the repeats above aside): a column
  // drawn twice becomes an extension column numbered by its place.
  std::string column = PlainColumn(random, tables);
  // The comparison is exact, so a lowered repeat never triggers it. A renamed column gets
  // earlier.size() + 100, e.g. "T1.NAME" as the eighth item becomes "T1.X_NAME_107". That number
  // is never below 100, unlike PlainColumn's, and grows with each item.
  if (std::find(earlier.begin(), earlier.end(), column) != earlier.end()) {
    column.insert(column.find('.') + 1, "X_");
    column += '_';
    AppendNumber(column, static_cast<unsigned>(earlier.size() + 100));
  }
  return column;
}

// The multi-line layout joins each table to a randomly drawn earlier table through PAR_ROW_ID. The
// single-line layout lists all tables with commas and ties each one to T1 in WHERE.
void AppendTables(CorpusRandom& random, int tables, SelectLayout layout, std::string& out) {
  if (layout == SelectLayout::kMultiLine) {
    out += "   FROM \r\n       CRMAPP.";
    out += kTables[0];
    out += " T1\r\n";
    for (int t = 2; t <= tables; ++t) {
      out += random.Below(3) == 0 ? "      INNER JOIN CRMAPP." : "      LEFT OUTER JOIN CRMAPP.";
      out += kTables[static_cast<std::size_t>(t - 1) % kTables.size()];
      out += " T";
      AppendNumber(out, static_cast<unsigned>(t));
      out += " ON T";
      AppendNumber(out, static_cast<unsigned>(t));
      out += ".PAR_ROW_ID = T";
      AppendNumber(out, static_cast<unsigned>(random.Between(1, t - 1)));
      out += ".ROW_ID\r\n";
    }
    out += "   WHERE \r\n      (T1.ROW_ID = :1";
    if (random.Below(2) == 0) out += " AND T1.ACTIVE_FLG = :2";
    out += ")\r\n";
    if (random.Below(4) == 0) out += "   ORDER BY \r\n      T1.NAME, T1.LOC\r\n";
    return;
  }
  out += " FROM CRMAPP.";
  out += kTables[0];
  out += " T1";
  for (int t = 2; t <= tables; ++t) {
    out += ", CRMAPP.";
    out += kTables[static_cast<std::size_t>(t - 1) % kTables.size()];
    out += " T";
    AppendNumber(out, static_cast<unsigned>(t));
  }
  out += " WHERE T1.ROW_ID = :1";
  for (int t = 2; t <= tables; ++t) {
    out += " AND T";
    AppendNumber(out, static_cast<unsigned>(t));
    out += ".PAR_ROW_ID = T1.ROW_ID";
  }
  out += "\r\n";
}

// Gregorian rule, so every February 29th drawn is a real date.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

void AppendStamp(CorpusRandom& random, StampMix mix, std::string& out) {
  const int year = random.Between(1990, 2037);
  const int month = random.Between(1, 12);
  // Bounding the day by the month's length keeps every stamp a valid date, which the date reader
  // accepts.
  const int day = random.Between(1, DaysInMonth(year, month));
  const int hour = random.Below(24);
  const int minute = random.Below(60);
  const int second = random.Below(60);
  // kPlain always gives the 19-character "YYYY-MM-DD HH:MM:SS". Otherwise the split is 70% that
  // form, 15% with ".mmm", 10% 12-hour with a mark and 5% the date alone. These are the lengths
  // 19, 23, 22 and 10 that the fixed-form reader accepts.
  const int form = mix == StampMix::kPlain ? 0 : random.Below(100);
  // The longest form is 26 characters plus the NUL.
  char stamp[40];
  if (form < 70) {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
  } else if (form < 85) {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                  minute, second, random.Below(1000));
  } else if (form < 95) {
    // Hour 0 is written "12 AM" and 13 is written "01 PM", the inverse of how a marked hour is
    // read back.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d %s", year, month, day, twelve,
                  minute, second, hour < 12 ? "AM" : "PM");
  } else {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d", year, month, day);
  }
  out += stamp;
}

}  // namespace

std::uint64_t CorpusRandom::Next() {
  // The state moves by a fixed odd step, and the output is mixed with shifts, xors and
  // multiplications so successive values look unrelated.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The result lies in [0, n) for a positive n.
int CorpusRandom::Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

void AppendLogStatement(CorpusRandom& random, int columns, SelectLayout layout, std::string& out) {
  char id[16];
  // The low 32 bits of one draw, as eight upper-case hex digits.
  std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(random.Next()));
  out += "SELECT statement with ID: ";
  out += id;
  out += "\r\n";
  const int tables = random.Between(1, 8);
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(columns));
  // Each item is drawn with the items before it, for repeats and renaming.
  for (int i = 0; i < columns; ++i) items.push_back(SelectItem(random, tables, layout, items));
  if (layout == SelectLayout::kMultiLine) {
    // A hint or DISTINCT now and then stands on the keyword's own line.
    const int lead = random.Below(20);
    out += lead == 0   ? "SELECT /*+ ALL_ROWS */\r\n"
           : lead == 1 ? "SELECT DISTINCT\r\n"
                       : "SELECT\r\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      out += "      ";
      out += items[i];
      out += i + 1 < items.size() ? ",\r\n" : "\r\n";
    }
  } else {
    out += "SELECT ";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out += ", ";
      out += items[i];
    }
  }
  AppendTables(random, tables, layout, out);
}

std::string LogCorpus(std::size_t bytes, SelectLayout layout, std::uint64_t seed) {
  CorpusRandom random(seed);
  std::string corpus;
  // The reserve adds 64 KiB because the last statement runs past `bytes`.
  corpus.reserve(bytes + (1 << 16));
  // The loop ends after the statement that reaches `bytes`, so the corpus is at least that long;
  // for 0 it stays empty.
  while (corpus.size() < bytes) {
    // Squaring a uniform draw puts most statements near 10 columns and a few
    // near 300, as in a session's log (mean about 105).
    const double u = static_cast<double>(random.Below(1 << 20)) / (1 << 20);
    AppendLogStatement(random, 10 + static_cast<int>(290.0 * u * u + 0.5), layout, corpus);
  }
  return corpus;
}

std::string WideStatement(std::size_t columns) {
  std::string sql = "SELECT statement with ID: 0000FFFF\r\nSELECT\r\n";
  // Each column line is 26 bytes: six spaces, "T1.X_COL_", eight hex digits and ",\r\n".
  sql.reserve(columns * 26 + 256);
  char column[40];
  for (std::size_t i = 0; i < columns; ++i) {
    // Multiplying by an odd constant permutes 32-bit numbers: every column
    // differs, and the order is far from sorted.
    const auto scrambled = static_cast<std::uint32_t>(i * 2654435761u);
    std::snprintf(column, sizeof column, "      T%u.X_COL_%08X%s", static_cast<unsigned>(i % 9 + 1),
                  scrambled, i + 1 < columns ? ",\r\n" : "\r\n");
    sql += column;
  }
  sql +=
      "   FROM \r\n       CRMAPP.S_ORG_EXT T1\r\n"
      "      INNER JOIN CRMAPP.S_PARTY T2 ON T2.ROW_ID = T1.PAR_ROW_ID\r\n"
      "   WHERE \r\n      (T1.ROW_ID = :1)\r\n";
  return sql;
}

std::string Stamps(std::size_t count, StampMix mix, std::uint64_t seed) {
  CorpusRandom random(seed);
  std::string text;
  text.reserve(count * 24);
  for (std::size_t i = 0; i < count; ++i) {
    AppendStamp(random, mix, text);
    text += '\n';
  }
  return text;
}

// Each line becomes a NUL-terminated C string and a view without its terminator, both pointing
// into batch.text, which must not change while they are used. Empty input gives no lines; a lone
// "\n" gives one empty line.
StampBatch StampBatchFromLines(std::string lines) {
  StampBatch batch;
  batch.text = std::move(lines);
  // The added '\n' lets the loop find the last line.
  if (!batch.text.empty() && batch.text.back() != '\n') batch.text += '\n';
  std::size_t start = 0;
  for (std::size_t end = batch.text.find('\n'); end != std::string::npos;
       end = batch.text.find('\n', start)) {
    batch.text[end] = '\0';
    std::size_t stop = end;
    // A CRLF ending is cut too, so "2005-07-14\r\n" yields a 10-character view.
    if (stop > start && batch.text[stop - 1] == '\r') batch.text[--stop] = '\0';
    batch.c_strings.push_back(batch.text.data() + start);
    batch.views.emplace_back(batch.text.data() + start, stop - start);
    start = end + 1;
  }
  return batch;
}

// The command line's own splitter, so the benchmarks format the statements
// the command line would.
std::vector<std::string_view> CorpusStatements(std::string_view corpus) { return statements::SplitStatements(corpus); }

}  // namespace sqlglean::bench

// The log command's outputs: bind values inlined, the listing, JSON Lines in
// UTF-8 from any bytes, the summary and the timeline's bounded memory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "io/output.h"
#include "logprint/inline_binds.h"
#include "logprint/log_encoding.h"
#include "logprint/log_html.h"
#include "logprint/log_json.h"
#include "logprint/log_summary.h"
#include "logprint/log_text.h"
#include "logprint/log_timeline.h"
#include "logprint/session_traces.h"
#include "logprint/shape_memo.h"
#include "sqlglean/sqlglean.hpp"
#include "sqllog/log_id_table.h"
#include "sqllog/session_table.h"
#include "tests/log_test_support.h"

namespace sqlglean::cli {

using logprint::AppendStatementJson;
using logprint::AppendStatementText;
using logprint::AppendSummaryText;
using logprint::HtmlReport;
using logprint::InputConverters;
using logprint::InlineBinds;
using logprint::IsKnownEncoding;
using logprint::IsValidUtf8;
using logprint::LogSummary;
using logprint::LogTimeline;
using logprint::ReportInput;
using logprint::SecondsText;
using logprint::SqlLiteral;
using logprint::StatementJson;
using logprint::SummaryHash;
using logprint::SummaryRow;
using logprint::TimelineBucket;
using logprint::TimelinePoint;
using logprint::Utf8Converter;
using logprint::kDefaultLogEncoding;

using sqllog::IdTable;
using sqllog::LogCounts;
using sqllog::LogStatement;

namespace {

using Binds = std::vector<std::optional<std::string>>;

// Each row's text goes through InlineBinds with the same binds. A placeholder is replaced only
// outside quotes and comments, and only when it is a colon and a whole decimal number with no
// leading zero that names a bind with a value. Anything else stays as written, for example :1a,
// :01, :0, :_1, a number of thirty digits, or :11 when there are ten binds.
TEST(InlineBindsTest, PlaceholdersOutsideQuotesAndComments) {
  // Position k holds the value for :k+1: :3 has no value, :4 is empty, and the "x" fillers exist
  // only so that :10 reaches "ten".
  const Binds binds = {"1-3P9X", "O'Brien", std::nullopt, "", "x", "x", "x", "x", "x", "ten"};
  struct Row {
    const char* sql;
    const char* expected;
  };
  // Together the rows cover quotes of both kinds, doubled quotes, hint and line comments,
  // neighbouring punctuation, an unclosed quote and empty text.
  const Row rows[] = {
      {"WHERE A = :1 AND B = :2", "WHERE A = '1-3P9X' AND B = 'O''Brien'"},
      {"A = :3 AND B = :4", "A = :3 AND B = ''"},                    // no value stays; empty is ''
      {"A = :10 AND B = :11 AND C = :1", "A = 'ten' AND B = :11 AND C = '1-3P9X'"},
      {"A = ':1' AND B = \":1\" AND C = :1", "A = ':1' AND B = \":1\" AND C = '1-3P9X'"},
      {"A = 'it''s :1' AND B = :2", "A = 'it''s :1' AND B = 'O''Brien'"},
      {"/*+ :1 */ A = :1 -- :1\r\n AND B = :2", "/*+ :1 */ A = '1-3P9X' -- :1\r\n AND B = 'O''Brien'"},
      {"A = :1a OR B = :01 OR C = :0 OR D = :_1", "A = :1a OR B = :01 OR C = :0 OR D = :_1"},
      {"(:1,:2)", "('1-3P9X','O''Brien')"},
      {"A = 'unclosed :1", "A = 'unclosed :1"},
      {"A = :123456789012345678901234567890", "A = :123456789012345678901234567890"},
      {":1", "'1-3P9X'"},
      {"", ""},
  };
  // The statement keeps its binds in sparse form, so the dense list above goes through
  // SparseBinds. Its gap at :3 becomes a bind that is absent, not an empty one.
  LogStatement statement;
  statement.binds = cli::testing::SparseBinds(binds);
  // A row that fails names its SQL text, so a broken case can be found among the twelve.
  for (const Row& row : rows) EXPECT_EQ(InlineBinds(row.sql, statement), row.expected) << row.sql;
  // With no binds at all, every placeholder is left as written.
  EXPECT_EQ(InlineBinds("A = :1", LogStatement()), "A = :1");
  // SqlLiteral doubles each of the three quotes and wraps the result in quotes: "it's ''" becomes
  // 'it''s ''''' .
  EXPECT_EQ(SqlLiteral("it's ''"), "'it''s '''''");
}

// SecondsText takes nanoseconds. It always writes three decimals, and more only when the digits
// past them are not zero.
TEST(LogTextTest, SecondsKeepThreeDecimalsAtLeast) {
  EXPECT_EQ(SecondsText(0), "0.000");
  // 812,000,000 ns is exactly 0.812 s, so three decimals hold it.
  EXPECT_EQ(SecondsText(812'000'000), "0.812");
  EXPECT_EQ(SecondsText(12'000'000'000), "12.000");
  // 500,000 ns is 0.0005 s. Three decimals would drop it, so a fourth appears.
  EXPECT_EQ(SecondsText(500'000), "0.0005");
  // One nanosecond needs all nine decimals.
  EXPECT_EQ(SecondsText(1), "0.000000001");
  // Negative values keep their sign, and their decimals are formed as for positive values.
  EXPECT_EQ(SecondsText(-1'500'000'000), "-1.500");
  // Whole milliseconds, whole microseconds and the rest, zeros inside kept.
  EXPECT_EQ(SecondsText(100'000'000), "0.100");
  // 123,456,000 ns has a microsecond part, so six decimals are written.
  EXPECT_EQ(SecondsText(123'456'000), "0.123456");
  // 120,000 ns is 0.000120 s, and the trailing zero past the third decimal is dropped.
  EXPECT_EQ(SecondsText(120'000), "0.00012");
  // 1,000,001 ns keeps the zeros between the millisecond and the last digit: 0.001000001.
  EXPECT_EQ(SecondsText(1'000'001), "0.001000001");
  // The largest value below ten seconds shows every digit.
  EXPECT_EQ(SecondsText(9'999'999'999), "9.999999999");
  // A small negative value: -20,000 ns becomes -0.00002 s.
  EXPECT_EQ(SecondsText(-20'000), "-0.00002");
}

// The statement that most tests below start from. Its binds, times and cost agree with each other,
// so each test changes only what it checks.
LogStatement Example() {
  // Static, because the statement holds only a pointer to its file name, and the pointer must
  // outlive this call.
  static const std::string file = "server.log";
  LogStatement statement;
  statement.file = &file;
  statement.line = 12;
  statement.kind = "SELECT";
  statement.id = "1D4A2F10";
  statement.stamp = "2005-07-14 10:30:00";
  statement.seconds = 1121337000;
  // Binds are numbered, and :2 is missing, so dense forms show a gap there (null in JSON).
  statement.binds = {{1, "1-3P9X"}, {3, "O'Brien"}};
  // The cost below is the sum of these phases: 812 ms + 4 ms = 816 ms.
  statement.times = {{"Execute", 812'000'000}, {"Initial Fetch", 4'000'000}};
  statement.cost_nanoseconds = 816'000'000;
  // The text as read, header line first; FormatStatement turns it into the SQL that the outputs
  // show.
  statement.text = "SELECT statement with ID: 1D4A2F10\r\nSELECT B, A FROM T WHERE X = :1 AND Y = :3";
  return statement;
}

// A listing entry is a header comment line (stamp, kind and id, cost with its phases, file:line),
// then one comment line per bind, then the SQL and a blank line.
TEST(LogTextTest, ListingOfOneStatement) {
  const LogStatement statement = Example();
  const std::string sql = FormatStatement(statement.text);
  std::string out;
  // With false the listing ends its lines with CR LF, as the expected text shows.
  AppendStatementText(statement, sql, false, out);
  EXPECT_EQ(out,
            "-- 2005-07-14 10:30:00 | SELECT 1D4A2F10 | cost 0.816 s (Execute 0.812, Initial Fetch 0.004) | "
            "server.log:12\r\n-- :1 = '1-3P9X'\r\n-- :3 = 'O''Brien'\r\n" + sql + "\r\n\r\n");
  std::string lf;
  // With true no CR appears anywhere, so every line ends in LF alone.
  AppendStatementText(statement, sql, true, lf);
  EXPECT_EQ(lf.find('\r'), std::string::npos);
  // Without timings and without a kind, the header says "statement" and "(no timing lines)" in
  // place of the phases, and the cost is 0.000.
  LogStatement untimed = statement;
  untimed.times.clear();
  untimed.cost_nanoseconds = 0;
  untimed.kind.clear();
  std::string bare;
  AppendStatementText(untimed, sql, true, bare);
  EXPECT_TRUE(bare.starts_with("-- 2005-07-14 10:30:00 | statement 1D4A2F10 | cost 0.000 s (no timing lines) |"))
      << bare;
}

// One JSON Lines record per statement, with the fields in a fixed order. Binds are dense from :1
// up to the highest number, and times are seconds.
TEST(LogJsonTest, FieldsAsDocumented) {
  const LogStatement statement = Example();
  const std::string sql = FormatStatement(statement.text);
  Utf8Converter converter(kDefaultLogEncoding);
  std::string line;
  // The fourth argument becomes the "fingerprint" field as given.
  AppendStatementJson(statement, sql, "SELECT ... WHERE T1.ROW_ID = ?", converter, line);
  // Exactly one newline, at the end, so every statement is one line of JSON Lines.
  ASSERT_TRUE(line.ends_with('\n'));
  EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line
  const nlohmann::json json = nlohmann::json::parse(line);
  EXPECT_EQ(json["file"], "server.log");
  EXPECT_EQ(json["line"], 12);
  EXPECT_EQ(json["id"], "1D4A2F10");
  EXPECT_EQ(json["kind"], "SELECT");
  EXPECT_EQ(json["stamp"], "2005-07-14 10:30:00");
  EXPECT_EQ(json["seconds"], 1121337000);
  // Bind :2 is absent, so it is written as null between :1 and :3.
  EXPECT_EQ(json["binds"], nlohmann::json::parse(R"(["1-3P9X", null, "O'Brien"])"));
  // 812,000,000 ns is written as the double 0.812.
  EXPECT_EQ(json["times"]["Execute"], 0.812);
  EXPECT_EQ(json["times"]["Initial Fetch"], 0.004);
  EXPECT_EQ(json["cost"], 0.816);
  EXPECT_EQ(json["sql"], sql);
  // A statement with no session writes null, not an empty string.
  EXPECT_EQ(json["session"], nullptr);
  EXPECT_EQ(json["fingerprint"], "SELECT ... WHERE T1.ROW_ID = ?");
  // The documented order of the fields.
  EXPECT_LT(line.find("\"file\""), line.find("\"line\""));
  EXPECT_LT(line.find("\"cost\""), line.find("\"sql\""));
  EXPECT_LT(line.find("\"sql\""), line.find("\"session\""));
  EXPECT_LT(line.find("\"session\""), line.find("\"fingerprint\""));
  // Once a session is set, it appears as a string.
  LogStatement in_session = statement;
  in_session.session = "0003a2f1:0";
  std::string session_line;
  AppendStatementJson(in_session, sql, "", converter, session_line);
  EXPECT_EQ(nlohmann::json::parse(session_line)["session"], "0003a2f1:0");
}

// Whatever the bytes and whatever the encoding, the line stays valid UTF-8 and parses as JSON.
TEST(LogJsonTest, AnyBytesGiveValidUtf8) {
  LogStatement statement = Example();
  std::string every_byte;
  // All 256 byte values, including NUL and bytes that are not UTF-8 in any of the encodings.
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  statement.id = every_byte;
  statement.binds = {{1, every_byte}, {2, "\xE9t\xE9"}};
  // Three phase names that are not valid in every encoding. In UTF-8, \xFF and \xFE both become
  // U+FFFD.
  statement.times = {{every_byte, 1}, {std::string("\xFF"), 2}, {std::string("\xFE"), 3}};
  // A single-byte code page, UTF-8, a multibyte one, a stateful one, and UTF-16LE, where the bytes
  // do not pair up into text.
  for (const char* encoding : {"windows-1252", "UTF-8", "Shift_JIS", "ISO-2022-JP", "UTF-16LE"}) {
    Utf8Converter converter(encoding);
    std::string line;
    AppendStatementJson(statement, every_byte, every_byte, converter, line);
    // IsValidUtf8 comes before parsing, so a failure shows what the writer produced, not only the
    // parser's complaint.
    EXPECT_TRUE(IsValidUtf8(line)) << encoding;
    const nlohmann::json json = nlohmann::json::parse(line);
    // Conversion never merges or drops binds: there are still two.
    EXPECT_EQ(json["binds"].size(), 2u) << encoding;
    if (std::string(encoding) == "windows-1252") {
      // In windows-1252, é (\xE9) becomes C3 A9 in UTF-8.
      EXPECT_EQ(json["binds"][1], "\xC3\xA9t\xC3\xA9");
    }
    // Only UTF-8 reads \xFF and \xFE as the same replacement character, so their times merge: 2 ns
    // + 3 ns = 5e-9 s.
    if (std::string(encoding) == "UTF-8") {
      // Phase names that are both broken UTF-8 share U+FFFD; their times add up.
      EXPECT_EQ(json["times"]["\xEF\xBF\xBD"], 5e-9);
    }
  }
}

// The whole line for cases where a writer is easily wrong: how texts are
// read and escaped, how times are summed and numbers written.
TEST(LogJsonTest, LinesOfTrickyStatements) {
  // A name in windows-1252 bytes, and one that is already UTF-8 and must not be converted twice.
  static const std::string latin1_name = "srv\xE9.log";
  // Already UTF-8: é as C3 A9.
  static const std::string utf8_name = "caf\xC3\xA9.log";
  struct Case {
    const char* name;
    const char* encoding;
    // Changes a fresh Example(), so each case says only what differs.
    std::function<void(LogStatement&)> change;
    std::string sql;
    std::string line;
  };
  // Each case gives the whole expected line, so any change in field order, escaping or number form
  // shows up.
  const Case cases[] = {
      {"as read", "windows-1252", [](LogStatement&) {}, "SELECT A\r\n\tB\r\n   FROM T",
       R"({"file":"server.log","line":12,"id":"1D4A2F10","kind":"SELECT","stamp":"2005-07-14 10:30:00",)"
       R"("seconds":1121337000,"binds":["1-3P9X",null,"O'Brien"],"times":{"Execute":0.812,"Initial Fetch":0.004},)"
       R"("cost":0.816,"sql":"SELECT A\r\n\tB\r\n   FROM T","session":null,"fingerprint":""})" "\n"},
      // Times are seconds as doubles, a phase's added up in the order they
      // came (0.1 + 0.2 is not 0.3); the cost is the nanoseconds' own.
      {"repeated phases and small times", "windows-1252",
       [](LogStatement& s) {
         // Phases keep the order in which they first appear: Execute, Fetch, Prepare. Execute sums
         // 0.1 + 0.2 as doubles, Fetch sums 1 ns + 12 s = 12.000000001, and Prepare at 0 is
         // written 0.0.
         s.times = {{"Execute", 100'000'000}, {"Fetch", 1}, {"Execute", 200'000'000}, {"Prepare", 0},
                    {"Fetch", 12'000'000'000}};
         // 12,300,000,001 ns is written as 12.300000001. That is the cost's own value, not the sum
         // of the phase doubles.
         s.cost_nanoseconds = 12'300'000'001;
       },
       "S",
       R"({"file":"server.log","line":12,"id":"1D4A2F10","kind":"SELECT","stamp":"2005-07-14 10:30:00",)"
       R"("seconds":1121337000,"binds":["1-3P9X",null,"O'Brien"],)"
       R"("times":{"Execute":0.30000000000000004,"Fetch":12.000000001,"Prepare":0.0},"cost":12.300000001,"sql":"S","session":null,"fingerprint":""})"
       "\n"},
      {"one nanosecond", "windows-1252",
       [](LogStatement& s) {
         // A single nanosecond is written in exponent form, 1e-09, for both the phase and the
         // cost.
         s.times = {{"Execute", 1}};
         s.cost_nanoseconds = 1;
       },
       "S",
       R"({"file":"server.log","line":12,"id":"1D4A2F10","kind":"SELECT","stamp":"2005-07-14 10:30:00",)"
       R"("seconds":1121337000,"binds":["1-3P9X",null,"O'Brien"],"times":{"Execute":1e-09},"cost":1e-09,"sql":"S","session":null,"fingerprint":""})"
       "\n"},
      {"nothing known: standard input, no binds, no times", "windows-1252",
       [](LogStatement& s) {
         // Without a file the name is "-". A zero cost is still written as a double (0.0), and the
         // empty binds and times become [] and {}.
         s.file = nullptr;
         s.line = 0;
         s.kind.clear();
         s.id.clear();
         s.stamp = "";
         s.seconds = 0;
         s.binds.clear();
         s.times.clear();
         s.cost_nanoseconds = 0;
       },
       "",
       R"({"file":"-","line":0,"id":"","kind":"","stamp":"","seconds":0,"binds":[],"times":{},"cost":0.0,"sql":"","session":null,"fingerprint":""})"
       "\n"},
      {"no binds, extreme numbers", "windows-1252",
       [](LogStatement& s) {
         // The line and the seconds are written as exact integers at the limits of their types.
         // The largest cost, in nanoseconds, becomes the double 9223372036.854776.
         s.line = UINT64_MAX;
         s.seconds = INT64_MIN;
         s.binds.clear();
         s.times.clear();
         s.cost_nanoseconds = INT64_MAX;
       },
       "S",
       R"({"file":"server.log","line":18446744073709551615,"id":"1D4A2F10","kind":"SELECT",)"
       R"("stamp":"2005-07-14 10:30:00","seconds":-9223372036854775808,"binds":[],"times":{},)"
       R"("cost":9223372036.854776,"sql":"S","session":null,"fingerprint":""})" "\n"},
      {"quotes, backslashes and control characters", "windows-1252",
       [](LogStatement& s) {
         s.binds = cli::testing::SparseBinds({std::string("a\"b\\c\x01\x1F\x7F\b\f\n\r\t", 13), std::string(1, '\0')});
         s.times.clear();
       },
       "x = '</script>'\x0B",
       R"({"file":"server.log","line":12,"id":"1D4A2F10","kind":"SELECT","stamp":"2005-07-14 10:30:00",)"
       R"("seconds":1121337000,"binds":["a\"b\\c\u0001\u001f)" "\x7F" R"(\b\f\n\r\t","\u0000"],"times":{},)"
       R"("cost":0.816,"sql":"x = '</script>'\u000b","session":null,"fingerprint":""})" "\n"},
      // Not UTF-8, read in the log's code page, where a name that is UTF-8
      // already stays as it is.
      {"code page bytes", "windows-1252",
       [](LogStatement& s) {
         // In windows-1252, \xE9 becomes é, \x80 becomes the euro sign, and \x81 and \x8D become
         // the code points U+0081 and U+008D (C2 81 and C2 8D). The file name, id, binds, phase
         // names and SQL are all converted alike.
         s.file = &latin1_name;
         s.id = "\x80";
         s.binds = cli::testing::SparseBinds({"M\xFCller", "\x81\x8D"});
         s.times = {{"Fetch \xE9", 1'000'000}};
         s.cost_nanoseconds = 1'000'000;
       },
       "WHERE N = 'caf\xE9'",
       "{\"file\":\"srv\xC3\xA9.log\",\"line\":12,\"id\":\"\xE2\x82\xAC\",\"kind\":\"SELECT\","
       "\"stamp\":\"2005-07-14 10:30:00\",\"seconds\":1121337000,\"binds\":[\"M\xC3\xBCller\",\"\xC2\x81\xC2\x8D\"],"
       "\"times\":{\"Fetch \xC3\xA9\":0.001},\"cost\":0.001,\"sql\":\"WHERE N = 'caf\xC3\xA9'\",\"session\":null,\"fingerprint\":\"\"}\n"},
      {"a file name in UTF-8", "windows-1252", [](LogStatement& s) { s.file = &utf8_name; }, "S",
       "{\"file\":\"caf\xC3\xA9.log\",\"line\":12,\"id\":\"1D4A2F10\",\"kind\":\"SELECT\","
       "\"stamp\":\"2005-07-14 10:30:00\",\"seconds\":1121337000,\"binds\":[\"1-3P9X\",null,\"O'Brien\"],"
       "\"times\":{\"Execute\":0.812,\"Initial Fetch\":0.004},\"cost\":0.816,\"sql\":\"S\",\"session\":null,\"fingerprint\":\"\"}\n"},
      // In a UTF-8 log what is not UTF-8 becomes U+FFFD; phase names that
      // then read the same are one phase.
      {"broken UTF-8", "UTF-8",
       [](LogStatement& s) {
         // Each broken sequence becomes one U+FFFD. \xE9 in the file name, \xC3 before '(' and the
         // cut \xE2\x82 each become one, while the four-byte emoji is kept. \xFF (2 ns) and \xFE
         // (3 ns) merge into one phase of 5e-09 s, placed first.
         s.file = &latin1_name;
         s.binds = cli::testing::SparseBinds({"\xC3(", "\xF0\x9F\x98\x80", "\xE2\x82"});
         s.times = {{"\xFF", 2}, {"Execute", 1}, {"\xFE", 3}};
         s.cost_nanoseconds = 6;
       },
       "A\xEDZ",
       "{\"file\":\"srv\xEF\xBF\xBD.log\",\"line\":12,\"id\":\"1D4A2F10\",\"kind\":\"SELECT\","
       "\"stamp\":\"2005-07-14 10:30:00\",\"seconds\":1121337000,"
       "\"binds\":[\"\xEF\xBF\xBD(\",\"\xF0\x9F\x98\x80\",\"\xEF\xBF\xBD\"],"
       "\"times\":{\"\xEF\xBF\xBD\":5e-09,\"Execute\":1e-09},\"cost\":6e-09,\"sql\":\"A\xEF\xBF\xBDZ\",\"session\":null,\"fingerprint\":\"\"}\n"},
  };
  // Every case starts from a fresh Example() and a new converter of its own encoding.
  for (const Case& c : cases) {
    LogStatement statement = Example();
    c.change(statement);
    Utf8Converter converter(c.encoding);
    // The line starts with "kept ", which checks that AppendStatementJson appends and never clears
    // what is already there.
    std::string line = "kept ";
    AppendStatementJson(statement, c.sql, "", converter, line);
    EXPECT_EQ(line, "kept " + c.line) << c.name;
  }
}

// A report holds each statement as its line read back (StatementJson), and
// writes that again with the serializer: the line, written field by field,
// must be the serializer's own writing, byte for byte, for any bytes in any
// field, so that it reads back to itself.
TEST(LogJsonTest, LineReadBackWritesTheSameBytes) {
  // All 256 byte values, used for names, binds, phases and SQL alike.
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  const std::string not_utf8_name = "srv\xE9.log";
  struct Case {
    const char* name;
    std::function<void(LogStatement&)> change;
  };
  const Case cases[] = {
      {"as read", [](LogStatement&) {}},
      {"every byte everywhere",
       [&](LogStatement& s) {
         // The kind gets the same bytes as the id, so both go through conversion and escaping.
         s.id = s.kind = every_byte;
         s.binds = cli::testing::SparseBinds({every_byte, std::nullopt, ""});
         // every_byte appears twice, so a phase name that repeats after conversion still merges
         // into one entry.
         s.times = {{every_byte, 1}, {"\xFF", 2}, {"\xFE", 3}, {every_byte, 4}};
       }},
      {"quotes, backslashes and controls", [](LogStatement& s) { s.binds = cli::testing::SparseBinds({"a\"b\\c\x01\x1F\x7F\b\f\n\r\t"}); }},
      {"cut UTF-8 before ASCII", [](LogStatement& s) { s.binds = cli::testing::SparseBinds({"\xE2\x82" "A\xC3", "\xF0\x9F\x98\x80\xED\xA0\x80"}); }},
      {"no binds, no times, no file",
       [](LogStatement& s) {
         s.binds.clear();
         s.times.clear();
         s.cost_nanoseconds = 0;
         s.file = nullptr;
       }},
      {"a lone high number", [](LogStatement& s) { s.binds = {{9999, "v"}}; }},
      {"a file name that is not UTF-8", [&](LogStatement& s) { s.file = &not_utf8_name; }},
      {"large and negative numbers",
       [](LogStatement& s) {
         // The extremes of each integer type, and Execute at half of INT64_MAX plus a second
         // Execute.
         s.line = UINT64_MAX;
         s.seconds = INT64_MIN;
         s.times = {{"Execute", INT64_MAX / 2}, {"Fetch", 1}, {"Execute", 123456789}};
         // Exactly the sum of the three times: INT64_MAX / 2 + 1 + 123,456,789.
         s.cost_nanoseconds = INT64_MAX / 2 + 123456790;
       }},
  };
  // Each case is tried with three SQL texts (tidied, every byte, empty) and five encodings. The
  // SQL also serves as the fingerprint, so that field gets the same bytes.
  for (const Case& c : cases) {
    LogStatement statement = Example();
    c.change(statement);
    for (const std::string& sql : {FormatStatement(Example().text), every_byte, std::string()}) {
      for (const char* encoding : {"windows-1252", "UTF-8", "Shift_JIS", "ISO-2022-JP", "UTF-16LE"}) {
        Utf8Converter converter(encoding);
        std::string line = "kept ";
        AppendStatementJson(statement, sql, sql, converter, line);
        // A separate converter for the reference, so both writings start from the same converter
        // state.
        Utf8Converter reference(encoding);
        // dump(-1, ' ', false, replace) writes compact JSON, keeps non-ASCII characters as UTF-8,
        // and replaces invalid UTF-8 instead of throwing. The written line must match this byte
        // for byte.
        const std::string expected =
            "kept " + StatementJson(statement, sql, sql, reference).dump(-1, ' ', false,
                                                                    nlohmann::ordered_json::error_handler_t::replace) +
            "\n";
        EXPECT_EQ(line, expected) << c.name << " in " << encoding;
      }
    }
  }
}

// The report's data holds the slowest statements for other programs to read:
// each is its --json line, byte for byte but for '<', which the page writes
// as \u003c so that no text ends its script.
TEST(LogReportTest, SlowestStatementsAreTheirJsonLines) {
  // One name read in the default encoding, and one whose encoding is set to UTF-8 below, though
  // its bytes are not UTF-8.
  static const std::string cp1252_file = "a.log";
  static const std::string utf8_file = "srv\xE9.log";
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  // Five copies of the example, each changed to reach a different writing path.
  std::vector<LogStatement> statements(5, Example());
  // An id that would end the script element if it went onto the page unescaped.
  statements[1].id = "</script>";
  // A comment opener, a closing tag, a lone '<', a NUL byte and a missing bind.
  statements[1].binds = cli::testing::SparseBinds({"<!-- </script> <", std::string(1, '\0'), std::nullopt});
  statements[2].file = &cp1252_file;
  statements[2].binds = cli::testing::SparseBinds({every_byte});
  // A repeated phase name that is not ASCII, so merging happens after conversion from
  // windows-1252.
  statements[2].times = {{"Fetch \xE9", 100'000'000}, {"Execute", 1}, {"Fetch \xE9", 200'000'000}};
  statements[3].file = &utf8_file;
  statements[3].kind = "\xFF";
  // Phase names that both become U+FFFD under UTF-8, so they merge into one.
  statements[3].times = {{"\xFF", 2}, {"\xFE", 3}};
  // No file, so this statement uses the default converter and the name "-".
  statements[4].file = nullptr;
  const std::string sqls[] = {FormatStatement(Example().text), "WHERE A < :1", every_byte, every_byte, ""};
  // Converters are chosen by file pointer, not by name: only &utf8_file reads as UTF-8.
  InputConverters converters(kDefaultLogEncoding);
  converters.Set(&utf8_file, "UTF-8");
  LogSummary summary;
  // Room for eight points, more than the five statements, so none is dropped.
  LogTimeline timeline(8);
  LogCounts counts;
  ReportInput input;
  input.inputs = {cp1252_file, utf8_file};
  input.encoding = converters.Describe();
  input.counts = &counts;
  input.summary = &summary;
  input.timeline = &timeline;
  // The slowest list is expected last in the data object, so the expected text ends with "]}".
  std::string expected = "\"slowest\":[";
  for (std::size_t k = 0; k < statements.size(); ++k) {
    summary.Add(statements[k], sqls[k], SummaryHash(sqls[k]));
    timeline.Add(statements[k], k);
    input.slowest.push_back({&statements[k], sqls[k], sqls[k]});
    // A fresh set of converters per statement, configured like the page's, so that the expected
    // line is written from a fresh state.
    InputConverters own(kDefaultLogEncoding);
    own.Set(&utf8_file, "UTF-8");
    std::string line;
    AppendStatementJson(statements[k], sqls[k], sqls[k], own.For(statements[k].file), line);
    // The page holds the line without its newline.
    line.pop_back();
    for (char c : line) expected += c == '<' ? std::string("\\u003c") : std::string(1, c);
    expected += k + 1 < statements.size() ? "," : "]}";
  }
  const std::string page = HtmlReport(input, converters);
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t from = page.find(open);
  ASSERT_NE(from, std::string::npos);
  // The data runs to the first "</script>" after the opening tag. Because every '<' inside is
  // escaped, that is the element's real end.
  const std::string data = page.substr(from + open.size(), page.find("</script>", from) - from - open.size());
  // The first 11 characters are "\"slowest\":[", the start of the list.
  const std::size_t slowest = data.find(expected.substr(0, 11));
  ASSERT_NE(slowest, std::string::npos) << data;
  // From that point to the end, the data must match the expected text byte for byte.
  EXPECT_EQ(data.substr(slowest), expected);
}

// A report of the given statements, each its own tidied text, all slowest.
std::string ReportOf(std::vector<LogStatement>& statements, const LogCounts& counts) {
  // Static because the summary and the slowest list keep views into the text that last as long as
  // the page is made.
  static const std::string sql = "SELECT A FROM CRMAPP.T";
  InputConverters converters(kDefaultLogEncoding);
  LogSummary summary;
  LogTimeline timeline;
  ReportInput input;
  input.inputs = {"a.log"};
  input.encoding = converters.Describe();
  input.counts = &counts;
  input.summary = &summary;
  input.timeline = &timeline;
  // Each statement goes into the summary, the timeline (at order k) and the slowest list, so every
  // section of the page has it.
  for (std::size_t k = 0; k < statements.size(); ++k) {
    summary.Add(statements[k], sql, SummaryHash(sql));
    timeline.Add(statements[k], k);
    input.slowest.push_back({&statements[k], sql, sql});
  }
  return HtmlReport(input, converters);
}

// A session trace step shows the first characters of its statement on one
// line: cut between characters in the file's own encoding, never inside
// one (which would show as U+FFFD), with an ellipsis only where more follows.
TEST(LogReportTest, TraceStepsAreCutBetweenCharacters) {
  // Each case builds a page with a single session holding a single statement, and reads back the
  // text of its trace step.
  struct Case {
    const char* name;
    const char* encoding;
    std::string sql;
    std::string shown;  // the step's text on the page
  };
  // 35 bytes of ASCII, so the bytes that follow are cut inside a multibyte character unless the
  // cut moves back.
  const std::string ascii_head = "SELECT A FROM CRMAPP.T WHERE XY = '";  // 160 - 35 cuts a euro sign
  const std::string euro = "\xE2\x82\xAC";  // three bytes in UTF-8
  std::string utf8_long = ascii_head;
  while (utf8_long.size() < 200) utf8_long += euro;
  // As many whole euro signs as fit within kTextBytes: the expected cut falls before the euro that
  // would not fit.
  std::string utf8_shown = ascii_head;
  while (utf8_shown.size() + euro.size() <= logprint::SessionTraces::kTextBytes) utf8_shown += euro;
  // In windows-1252 each é is one byte, but two in UTF-8. The limit counts converted bytes, so
  // fewer é are shown than were read.
  std::string cp1252_long = ascii_head + std::string(200, '\xE9');
  std::string cp1252_shown = ascii_head;
  while (cp1252_shown.size() + 2 <= logprint::SessionTraces::kTextBytes) cp1252_shown += "\xC3\xA9";
  // In the short case, runs of spaces and line ends collapse to single spaces. A text of exactly
  // kTextBytes gets no ellipsis.
  const std::vector<Case> cases = {
      {"utf8 cut", "UTF-8", utf8_long, utf8_shown + "\u2026"},
      {"cp1252 grows", "windows-1252", cp1252_long, cp1252_shown + "\u2026"},
      {"short", "UTF-8", "SELECT  A\n   FROM T", "SELECT A FROM T"},
      {"exactly the length", "UTF-8", std::string(logprint::SessionTraces::kTextBytes, 'A'),
       std::string(logprint::SessionTraces::kTextBytes, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "a.log";
    InputConverters converters(kDefaultLogEncoding);
    // The case's encoding applies to this file pointer only.
    converters.Set(&file, c.encoding);
    LogStatement statement;
    // A session is needed for the statement to appear in the session table and so in the traces.
    statement.session = "S1";
    statement.kind = "SELECT";
    statement.file = &file;
    statement.line = 3;
    sqllog::SessionTable sessions;
    sessions.Add(statement);
    logprint::SessionTraces traces;
    // The trace keeps the case's SQL as the step's text.
    traces.Add(statement, c.sql);
    const LogCounts counts;
    LogSummary summary;
    LogTimeline timeline;
    ReportInput input;
    input.inputs = {file};
    input.encoding = converters.Describe();
    input.counts = &counts;
    input.summary = &summary;
    input.timeline = &timeline;
    input.sessions = &sessions;
    input.traces = &traces;
    const std::string page = HtmlReport(input, converters);
    const std::size_t trace = page.find("<ol class=\"trace\">");
    ASSERT_NE(trace, std::string::npos);
    // 6 is the length of "<code>", so the text starts right after the tag.
    const std::size_t code = page.find("<code>", trace) + 6;
    std::string shown = page.substr(code, page.find("</code>", code) - code);
    std::string unescaped;
    // The quote in ascii_head is written as an HTML entity and turned back into a quote here, so
    // the text compares with c.shown.
    for (std::size_t at = 0; at < shown.size(); ++at) {
      if (shown.compare(at, 6, "&#39;") == 0 || shown.compare(at, 5, "&#39;") == 0) {
        unescaped += '\'';
        at = shown.find(';', at);
      } else {
        unescaped += shown[at];
      }
    }
    EXPECT_EQ(unescaped, c.shown);
    // The escaped text must still be valid UTF-8, so no cut fell inside a character.
    EXPECT_TRUE(IsValidUtf8(shown));
  }
}

// Returns the text of the heading that opens the slowest section, or a marker that names the
// problem when there is no such section.
std::string SlowestHeadingOf(const std::string& page) {
  const std::size_t section = page.find("<section id=\"slowest\">\n<h2>");
  if (section == std::string::npos) return "(no slowest section)";
  const std::size_t from = page.find("<h2>", section) + 4;
  return page.substr(from, page.find("</h2>", from) - from);
}

// The slowest section's heading tells what the ranking rests on: no count
// of 0 when nothing was found, and the first in the log said to be merely
// that when no statement has a cost to rank by.
TEST(LogReportTest, SlowestHeadingSaysWhatTheRankingRestsOn) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> costs;  // -1: no timing lines
    const char* heading;
  };
  const Case cases[] = {
      {"none", {}, "Slowest statements: no statement found"},
      {"untimed", {-1, -1, -1}, "No statement has a timing: these are the first 3 in the log"},
      {"one untimed", {-1}, "No statement has a timing: this is the first in the log"},
      {"timed at 0 s", {0, -1, 0}, "Every statement's timings add to 0 s: these are the first 3 in the log"},
      {"timed", {5, -1, 0}, "The 3 slowest statements"},
      {"one timed", {5}, "The slowest statement"},
  };
  // Each cost of -1 leaves the statement with no timing line. Any other cost adds one Execute
  // timing, which counts one timing line.
  for (const Case& c : cases) {
    std::vector<LogStatement> statements;
    LogCounts counts;
    for (std::int64_t cost : c.costs) {
      LogStatement& statement = statements.emplace_back(Example());
      statement.times.clear();
      statement.cost_nanoseconds = 0;
      // AddTiming sets the phase, the cost and timing_lines together, so the counts below add up
      // what the statements hold.
      if (cost >= 0) sqllog::AddTiming(statement, "Execute", cost);
      counts.timing_lines += statement.timing_lines;
      ++counts.statements;
    }
    const std::string page = ReportOf(statements, counts);
    EXPECT_EQ(SlowestHeadingOf(page), c.heading) << c.name;
  }
}

// Every number on the page has its whole digits in groups of three.
TEST(LogReportTest, NumbersAreGrouped) {
  // Statement 0 costs 8,553,255,926.290 s + 1,234 s = 8,553,257,160.290 s. Adding the example's
  // 0.816 s gives a total of 8,553,257,161.106 s, and a mean over the two statements of
  // 4,276,628,580.553 s.
  std::vector<LogStatement> statements(2, Example());
  statements[0].times = {{"Execute", 8'553'255'926'290'000'000}, {"Fetch", 1'234'000'000'000}};
  statements[0].cost_nanoseconds = 8'553'257'160'290'000'000;
  LogCounts counts;
  counts.lines = 12'345'678;
  counts.statements = 2;
  counts.timing_lines = 3;
  const std::string page = ReportOf(statements, counts);
  const std::string expected[] = {
      "<b>8,553,257,161.106 s</b><span>total cost</span>",            // the tile
      "<b>12,345,678</b><span>lines read</span>",                     // as before
      "<td>8,553,257,161.106</td><td>100.0%</td><td>4,276,628,580.553</td>"
      "<td>0.816</td><td>0.816</td><td>8,553,257,160.290</td><td>8,553,257,160.290</td>"
      "<td>8,553,257,160.290</td><td>4,276,628,579.737</td>",         // the summary's row
      "<span class=\"cost\">8,553,257,160.290 s</span>",               // the slowest
      "Execute 8,553,255,926.290 s, Fetch 1,234.000 s",               // its phases
  };
  // Each text must appear verbatim somewhere on the page.
  for (const std::string& text : expected) EXPECT_NE(page.find(text), std::string::npos) << text;
  // No run of four digits elsewhere in what the page shows, but in names,
  // places (file:line) and stamps; the data for the script keeps plain
  // numbers.
  const std::size_t start = page.find("<body");
  // The body up to the script data, which keeps its numbers plain.
  const std::string body = page.substr(start, page.find("<script type=\"application/json\"") - start);
  // A digit run that touches ':', '-' or a letter belongs to a name, a file:line place or a stamp.
  // Past the end of the body counts as a space.
  auto part_of_name = [&body](std::size_t at) {
    const char c = at < body.size() ? body[at] : ' ';
    return c == ':' || c == '-' || std::isalpha(static_cast<unsigned char>(c));
  };
  // Each run of digits is measured whole. A run of four or more must be part of a name, and a
  // failure shows 80 characters around it.
  for (std::size_t at = 0; at < body.size(); ++at) {
    std::size_t digits = 0;
    while (at + digits < body.size() && body[at + digits] >= '0' && body[at + digits] <= '9') ++digits;
    const bool named = (at > 0 && part_of_name(at - 1)) || part_of_name(at + digits);
    EXPECT_TRUE(digits < 4 || named) << body.substr(at > 40 ? at - 40 : 0, 80);
    // Skips the run; the loop's own increment then steps over the non-digit that ended it.
    at += digits;
  }
}

// A statement whose timings add to 0 s is drawn as timed, apart from one
// without timing lines: each point's last field tells which it is.
TEST(LogReportTest, PointsTellTimedFromUntimed) {
  // Statement 0 is timed and costs 0, statement 1 has no timing, and statement 2 keeps the
  // example's 0.816 s.
  std::vector<LogStatement> statements(3, Example());
  statements[0].times = {{"Execute", 0}};
  statements[0].cost_nanoseconds = 0;
  statements[1].times.clear();
  statements[1].cost_nanoseconds = 0;
  LogCounts counts;
  counts.timing_lines = 3;
  const std::string page = ReportOf(statements, counts);
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t from = page.find(open) + open.size();
  const nlohmann::json data = nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
  ASSERT_EQ(data["points"].size(), 3u);
  std::vector<int> timed;
  // Field 5 of each point is 1 for a timed statement and 0 for an untimed one.
  for (const nlohmann::json& point : data["points"]) timed.push_back(point.at(5).get<int>());
  EXPECT_EQ(timed, (std::vector<int>{1, 0, 1}));
  // Both zero-cost points read 0 at field 1, so only field 5 tells them apart.
  EXPECT_EQ(data["points"][0][1].get<double>(), 0.0);
  EXPECT_EQ(data["points"][1][1].get<double>(), 0.0);
}

TEST(Utf8ConverterTest, CodePagesToUtf8) {
  Utf8Converter windows(kDefaultLogEncoding);
  EXPECT_EQ(windows.ToUtf8("plain"), "plain");
  // windows-1252: \x80 becomes the euro sign, \xFC becomes ü, and \x93 and \x94 become curly
  // quotes.
  EXPECT_EQ(windows.ToUtf8("\x80 M\xFCller \x93q\x94"), "\xE2\x82\xAC M\xC3\xBCller \xE2\x80\x9Cq\xE2\x80\x9D");
  EXPECT_EQ(windows.ToUtf8("\x81\x8D"), "\xC2\x81\xC2\x8D");  // as Windows reads them
  Utf8Converter utf8("UTF-8");
  // In UTF-8 the stray \xFF and the \xC3 cut at the end each become one U+FFFD, while the valid é
  // is kept.
  EXPECT_EQ(utf8.ToUtf8("ok \xC3\xA9 \xFF \xC3"), "ok \xC3\xA9 \xEF\xBF\xBD \xEF\xBF\xBD");
  Utf8Converter latin9("ISO-8859-15");
  // ISO-8859-15 puts the euro sign at \xA4, where Latin-1 has another sign.
  EXPECT_EQ(latin9.ToUtf8("\xA4"), "\xE2\x82\xAC");
  // Longer than one piece of the converter, with characters of four bytes
  // that take two UTF-16 units across every piece boundary.
  std::string long_text;
  // 2,500 emoji of four bytes alternate with 2,500 'a', 12,500 bytes in all, so pieces end between
  // the two UTF-16 units of an emoji.
  for (int k = 0; k < 5000; ++k) long_text += k % 2 ? "a" : "\xF0\x9F\x98\x80";
  EXPECT_EQ(utf8.ToUtf8(long_text), long_text);
  EXPECT_TRUE(IsKnownEncoding("windows-1252"));
  EXPECT_TRUE(IsKnownEncoding("Shift_JIS"));
  EXPECT_FALSE(IsKnownEncoding("no-such-encoding"));
  // An empty name is not an encoding.
  EXPECT_FALSE(IsKnownEncoding(""));
  // Constructing a converter for an unknown encoding throws instead of falling back.
  EXPECT_THROW(Utf8Converter("no-such-encoding"), std::invalid_argument);
}

// Statements with the same tidied text share one row. Rows rank by total cost, and ties go to the
// row seen first.
TEST(LogSummaryTest, RowsPerTidiedTextRankedByTotal) {
  static const std::string file = "a.log";
  LogSummary summary;
  // Adds one statement of the given text, cost and line to the same file.
  auto add = [&summary](const std::string& sql, std::int64_t cost, std::uint64_t line) {
    LogStatement statement;
    statement.file = &file;
    statement.line = line;
    statement.kind = "SELECT";
    statement.cost_nanoseconds = cost;
    summary.Add(statement, sql, SummaryHash(sql));
  };
  // Text A runs three times (1 s, 1.5 s and 0 s, 2.5 s in all), B once at 3 s and C once at 2.5 s.
  // The grand total is 8 s.
  add("SELECT A FROM T", 1'000'000'000, 1);
  add("SELECT B FROM T", 3'000'000'000, 5);
  add("SELECT A FROM T", 1'500'000'000, 9);
  add("SELECT A FROM T", 0, 12);
  add("SELECT C FROM T", 2'500'000'000, 15);
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary.statements(), 5u);
  EXPECT_EQ(summary.total_nanoseconds(), 8'000'000'000);
  const std::vector<const SummaryRow*> ranked = summary.Ranked();
  EXPECT_EQ(ranked[0]->sql, "SELECT B FROM T");
  EXPECT_EQ(ranked[1]->sql, "SELECT A FROM T");  // 2.5 s like C, and earlier
  EXPECT_EQ(ranked[1]->count(), 3u);
  EXPECT_EQ(ranked[1]->total_nanoseconds(), 2'500'000'000);
  EXPECT_EQ(ranked[1]->max_nanoseconds(), 1'500'000'000);
  // 2.5 s over 3 runs is 833,333,333.33 ns, truncated to whole nanoseconds.
  EXPECT_EQ(ranked[1]->mean_nanoseconds(), 833'333'333);
  // A row's line is its first statement's line, not its costliest one's.
  EXPECT_EQ(ranked[1]->line, 1u);
  EXPECT_EQ(ranked[2]->sql, "SELECT C FROM T");

  LogCounts counts;
  counts.lines = 20;
  std::string text;
  // 2 limits the groups shown (C is left out), and true ends lines with LF.
  AppendSummaryText(summary, counts, 2, true, text);
  // Row 2 for A: min 0, median 1, p95, p99 and max 1.5. Spread 0.624 is the population standard
  // deviation of 0, 1 and 1.5 around their mean of 0.833.
  EXPECT_NE(text.find("--     2        3        2.500        0.833      0.000      1.000      1.500      1.500        "
                      "1.500      0.624  a.log:1\n"),
            std::string::npos)
      << text;
  // Under the group's line, its costs by decade: 0 s, 1 s and 1.5 s.
  EXPECT_NE(text.find("-- #2: 3 runs, total 2.500 s, mean 0.833 s, max 1.500 s, first at a.log:1\n-- costs: <=1us 1 "
                      "| <=10us 0 | <=100us 0 | <=1ms 0 | <=10ms 0 | <=100ms 0 | <=1s 1 | <=10s 1 | >10s 0\nSELECT A "
                      "FROM T\n"),
            std::string::npos)
      << text;
  // Left out by the limit of two groups.
  EXPECT_NE(text.find("the first 2 shown"), std::string::npos);
  EXPECT_EQ(text.find("SELECT C FROM T"), std::string::npos);
  EXPECT_NE(text.find("-- lines: 20 ("), std::string::npos);
}

// A number wider than its column widens the column, heading and every row
// alike, so that the rows still line up; the other columns keep their width.
TEST(LogSummaryTest, ColumnsWidenWhereANumberOverflows) {
  static const std::string file = "a.log";
  struct Case {
    const char* name;
    std::uint64_t count;        // runs of the costly statement
    std::int64_t nanoseconds;   // the cost of each
  };
  const Case cases[] = {
      {"fits", 3, 1'500'000'000},
      {"count overflows", 123'456'789, 1'000'000},
      {"total overflows", 1, 8'553'255'926'290'000'000},
      {"nanoseconds overflow", 1, 123'456'789'012},
      {"both overflow", 200'000'000, 40'000'000'000},
  };
  for (const Case& c : cases) {
    LogSummary summary;
    LogStatement statement;
    statement.file = &file;
    statement.kind = "SELECT";
    statement.cost_nanoseconds = c.nanoseconds;
    statement.line = 1;
    summary.Add(statement, "SELECT A FROM T", SummaryHash("SELECT A FROM T"));
    // The count is set, not added up one by one.
    const_cast<SummaryRow*>(summary.Ranked()[0])->costs.Add(c.nanoseconds, c.count - 1);
    statement.cost_nanoseconds = 1'000'000;
    statement.line = 7;
    summary.Add(statement, "SELECT B FROM T", SummaryHash("SELECT B FROM T"));
    std::string text;
    // With 0 as the limit both rows are printed, as the table of three lines below requires.
    AppendSummaryText(summary, LogCounts(), 0, true, text);
    std::vector<std::string> table;
    // The table is every line from the second up to the first empty line.
    for (std::size_t at = text.find('\n') + 1; at < text.size() && text[at] != '\n';) {
      const std::size_t end = text.find('\n', at);
      table.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(table.size(), 3u) << c.name << "\n" << text;
    // Every column ends where the heading's does: right-aligned under it.
    const std::string& heading = table[0];
    for (const char* title :
         {"rank", "count", "total s", "mean s", "min s", "median s", "p95 s", "p99 s", "max s", "spread s"}) {
      // Each title's last character marks where its column ends. Every row's value must end there,
      // followed by a space.
      const std::size_t end = heading.find(title) + std::string_view(title).size();
      for (std::size_t row = 1; row < table.size(); ++row) {
        ASSERT_GT(table[row].size(), end) << c.name;
        EXPECT_NE(table[row][end - 1], ' ') << c.name << ": " << title << "\n" << text;
        EXPECT_EQ(table[row][end], ' ') << c.name << ": " << title << "\n" << text;
      }
    }
    // The location column starts under "first at" in every row, however wide the columns before it
    // have become.
    EXPECT_EQ(table[1].find("a.log:1"), heading.find("first at")) << c.name << "\n" << text;
    EXPECT_EQ(table[2].find("a.log:7"), heading.find("first at")) << c.name << "\n" << text;
    if (std::string_view(c.name) == "fits") {
      // In the case that fits, the total of 4.500 is 3 × 1.5 s, and with no spread every statistic
      // is 1.500.
      EXPECT_EQ(heading,
                "--  rank    count      total s       mean s      min s   median s      p95 s      p99 s        max s"
                "   spread s  first at");
      EXPECT_EQ(table[1],
                "--     1        3        4.500        1.500      1.500      1.500      1.500      1.500        1.500"
                "      0.000  a.log:1");
    }
  }
}

// The summary goes out a piece at a time as it is made: however many
// distinct statements, no piece is much larger than a megabyte, and the
// pieces make the same text as the whole.
TEST(LogSummaryTest, WrittenInPiecesOfBoundedSize) {
  // A sink that records the text, the number of writes and the largest one.
  class Pieces final : public io::OutputSink {
   public:
    bool Write(std::string_view bytes) override {
      text += bytes;
      largest = std::max(largest, bytes.size());
      ++count;
      return true;
    }
    bool Flush() override { return true; }
    std::string text;
    std::size_t largest = 0;
    std::size_t count = 0;
  };
  static const std::string file = "a.log";
  LogSummary summary;
  // 300 bytes of padding per text, so 20,000 groups come to more than 6 MiB.
  const std::string padding(300, 'X');
  for (int k = 0; k < 20'000; ++k) {
    LogStatement statement;
    statement.file = &file;
    statement.line = static_cast<std::uint64_t>(k);
    // Costs rise by 1 ms per statement, so every group ranks differently.
    statement.cost_nanoseconds = std::int64_t{k} * 1'000'000;
    const std::string sql = "SELECT A FROM CRMAPP.S_ORG_EXT WHERE B = '" + std::to_string(k) + padding + "'";
    summary.Add(statement, sql, SummaryHash(sql));
  }
  LogCounts counts;
  counts.lines = 60'000;
  Pieces pieces;
  // Written to the sink as it is formed, then compared with the text made whole in memory.
  ASSERT_TRUE(logprint::WriteSummaryText(summary, counts, 0, false, pieces));
  std::string whole;
  AppendSummaryText(summary, counts, 0, false, whole);
  // Compared whole, not line by line: a difference is told by its sizes.
  EXPECT_TRUE(pieces.text == whole) << pieces.text.size() << " bytes in pieces, " << whole.size() << " whole";
  EXPECT_GT(whole.size(), std::size_t{6} << 20);
  EXPECT_GT(pieces.count, 5u);
  // No write exceeds 1 MiB by more than 1 KiB.
  EXPECT_LE(pieces.largest, (std::size_t{1} << 20) + 1024);
  EXPECT_TRUE(whole.starts_with("-- 20000 statements, 20000 groups by text, "));
  // With false, lines end in CR LF, the last one included.
  EXPECT_TRUE(whole.ends_with("sqlglean log --other prints them\r\n"));

  // A write that fails stops the writing.
  class Failing final : public io::OutputSink {
   public:
    // A sink whose every write fails.
    bool Write(std::string_view) override {
      ++count;
      return false;
    }
    bool Flush() override { return true; }
    std::size_t count = 0;
  };
  Failing failing;
  EXPECT_FALSE(logprint::WriteSummaryText(summary, counts, 0, false, failing));
  // The writer stops at the first failed write and does not try again.
  EXPECT_EQ(failing.count, 1u);
}

// Times as long as a log may write them (nine billion seconds is the most a
// timing line is read with) add up without wrapping: a sum too large stays
// at the largest cost, never turns negative and never ranks as cheap.
TEST(LogCostTest, SumsOfHugeTimesStayAtTheLargest) {
  // 9e18 ns fits in a signed 64-bit integer, but two of them do not.
  constexpr std::int64_t kHuge = 9'000'000'000LL * 1'000'000'000LL;
  LogStatement statement;
  // The two Execute timings merge into one phase whose 1.8e19 ns sum clamps to INT64_MAX, as does
  // the cost. The phases number two, but the timing lines still number three.
  for (const char* phase : {"Execute", "Initial Fetch", "Execute"}) sqllog::AddTiming(statement, phase, kHuge);
  EXPECT_EQ(statement.cost_nanoseconds, INT64_MAX);
  ASSERT_EQ(statement.times.size(), 2u);
  EXPECT_EQ(statement.times[0].nanoseconds, INT64_MAX);
  EXPECT_EQ(statement.timing_lines, 3u);

  static const std::string file = "a.log";
  statement.file = &file;
  LogSummary summary;
  LogTimeline timeline(4);
  LogStatement cheap = statement;
  // One second, to check that a clamped sum still ranks above a small one.
  cheap.cost_nanoseconds = 1'000'000'000;
  for (std::uint64_t order = 0; order < 3; ++order) {
    // Three statements at INT64_MAX, whose sums clamp in the row, the summary total and the
    // timeline buckets alike.
    summary.Add(statement, "SELECT A FROM T", SummaryHash("SELECT A FROM T"));
    timeline.Add(statement, order);
  }
  summary.Add(cheap, "SELECT B FROM T", SummaryHash("SELECT B FROM T"));
  EXPECT_EQ(summary.total_nanoseconds(), INT64_MAX);
  const std::vector<const SummaryRow*> ranked = summary.Ranked();
  EXPECT_EQ(ranked[0]->sql, "SELECT A FROM T");
  EXPECT_EQ(ranked[0]->total_nanoseconds(), INT64_MAX);
  std::int64_t bucketed = 0;
  for (const TimelineBucket& bucket : timeline.Buckets()) bucketed = std::max(bucketed, bucket.cost_nanoseconds);
  EXPECT_EQ(bucketed, INT64_MAX);
}

// Of points that cost the same, the earliest stay; a costlier one takes the
// place of the cheapest, with its own kind and id.
TEST(LogTimelineTest, KeepsTheCostliestThenTheEarliest) {
  // Room for three points out of eight statements.
  LogTimeline timeline(3);
  // Orders 0 to 3 tie at 5, so orders 0 to 2 take the three places. Order 4 (7) replaces the
  // latest five, order 2, and order 7 (9) replaces order 1. The ones and the later fives never
  // enter.
  const std::int64_t costs[] = {5, 5, 5, 5, 7, 5, 1, 9};
  for (std::uint64_t order = 0; order < std::size(costs); ++order) {
    LogStatement statement;
    // Seconds fall as order rises, so time order is the reverse of log order: 93 for order 7, 96
    // for order 4, 100 for order 0.
    statement.seconds = static_cast<std::int64_t>(100 - order);  // later in the log, earlier in time
    statement.cost_nanoseconds = costs[order];
    statement.id = "ID" + std::to_string(order);
    timeline.Add(statement, order);
  }
  std::vector<std::pair<std::uint64_t, std::string>> kept;
  // Points come back sorted by seconds, not by order or cost.
  for (const TimelinePoint& point : timeline.Points()) kept.emplace_back(point.order, point.id);
  // In time order: order 7 (9 ns), 4 (7 ns), 0 (5 ns, the earliest of the fives).
  const std::vector<std::pair<std::uint64_t, std::string>> expected = {{7, "ID7"}, {4, "ID4"}, {0, "ID0"}};
  EXPECT_EQ(kept, expected);
}

TEST(LogTimelineTest, BoundedPointsAndBucketsThatCountEverything) {
  // Room for 100 points among 1,000 statements.
  LogTimeline timeline(100);
  std::uint64_t order = 0;
  std::int64_t total = 0;
  // Out of time order, negative times included, over a wide range.
  for (std::int64_t k = 0; k < 1000; ++k) {
    LogStatement statement;
    // Every seventh statement lies at negative seconds, and odd k are moved far ahead, so the
    // statements arrive out of time order and span a wide range.
    statement.seconds = (k % 7 == 0 ? -k * 977 : k * 3331) + 1121337000 * (k % 2);
    // 7919 and 1000 have no common factor, so k from 0 to 999 gives each cost from 0 to 999 ms
    // exactly once. The 100 costliest are therefore 900 to 999 ms.
    statement.cost_nanoseconds = (k * 7919) % 1000 * 1'000'000;
    total += statement.cost_nanoseconds;
    timeline.Add(statement, order++);
  }
  const std::vector<TimelinePoint> points = timeline.Points();
  ASSERT_EQ(points.size(), 100u);
  for (const TimelinePoint& point : points) EXPECT_GE(point.cost_nanoseconds, 900'000'000);
  for (std::size_t k = 1; k < points.size(); ++k) EXPECT_LE(points[k - 1].seconds, points[k].seconds);
  std::uint64_t count = 0;
  std::int64_t cost = 0;
  for (const TimelineBucket& bucket : timeline.Buckets()) {
    count += bucket.count;
    cost += bucket.cost_nanoseconds;
  }
  // Buckets count every statement and its cost, including those not kept as points.
  EXPECT_EQ(count, 1000u);
  EXPECT_EQ(cost, total);
  EXPECT_LE(timeline.Buckets().size(), LogTimeline::kBuckets);
  EXPECT_EQ(timeline.statements(), 1000u);
}

}  // namespace
}  // namespace sqlglean::cli

namespace sqlglean::cli {
namespace {

// The id table against std::unordered_map, over many ids that share slots,
// added, replaced and taken out in a scrambled order.
// The shapes of tidied texts are kept within their room: past it the memo
// starts again, and a text larger than the room is never kept.
TEST(ShapeMemoTest, KeepsWithinItsRoomAndStartsAgainPastIt) {
  // Room for 10 bytes of text.
  logprint::ShapeMemo memo(10);
  memo.Keep("ABCD", {"A ?", "T1"});
  memo.Keep("EFGH", {"E ?", ""});
  ASSERT_NE(memo.Find("ABCD"), nullptr);
  EXPECT_EQ(memo.Find("ABCD")->fingerprint, "A ?");
  EXPECT_EQ(memo.Find("ABCD")->table, "T1");
  EXPECT_EQ(memo.Find("abcd"), nullptr);  // texts are compared byte for byte
  // ABCD, EFGH and IJKL come to 12 bytes, past the room of 10, so the memo is cleared and only
  // IJKL is kept.
  memo.Keep("IJKL", {"I ?", ""});          // 12 bytes: starts again with it
  EXPECT_EQ(memo.size(), 1u);
  EXPECT_EQ(memo.Find("ABCD"), nullptr);
  ASSERT_NE(memo.Find("IJKL"), nullptr);
  // 11 bytes alone exceed the room, so the text is not kept and the memo is left as it was.
  memo.Keep("ELEVEN BYTE", {"?", ""});
  EXPECT_EQ(memo.Find("ELEVEN BYTE"), nullptr);
  EXPECT_NE(memo.Find("IJKL"), nullptr);
}

TEST(IdTableTest, AgreesWithAPlainMap) {
  std::vector<std::string> ids;  // index to id
  // The table holds only indexes and reads each id through this callback, so ids must stay in the
  // vector.
  IdTable table([&ids](std::uint64_t index) { return std::string_view(ids[index]); });
  std::unordered_map<std::string, std::uint64_t> model;
  std::uint64_t state = 12345;
  // A 64-bit linear congruential generator with a fixed seed, so the scramble is the same on every
  // run. The high bits are returned.
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  std::vector<std::uint64_t> live;
  for (int step = 0; step < 20000; ++step) {
    // About two steps in three add an id; a removal happens only when something is live.
    if (next() % 3 != 0 || live.empty()) {
      // Only 300 distinct ids, so most additions reuse an id and replace its earlier index.
      ids.push_back("ID" + std::to_string(next() % 300));
      const std::uint64_t index = ids.size() - 1;
      table.Put(index);
      // The model maps each id to its latest index, as Put is expected to.
      model[ids[index]] = index;
      live.push_back(index);
    } else {
      const std::size_t pick = next() % live.size();
      const std::uint64_t index = live[pick];
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
      // Removing an index whose id was later put again must leave the newer index in place, so the
      // model erases only an exact match.
      table.Remove(index);
      const auto found = model.find(ids[index]);
      if (found != model.end() && found->second == index) model.erase(found);
    }
    // Every 97 steps, all 300 ids are looked up and compared, with kNone for an id that is absent.
    if (step % 97 == 0) {
      for (int id = 0; id < 300; ++id) {
        const std::string key = "ID" + std::to_string(id);
        const auto found = model.find(key);
        ASSERT_EQ(table.Find(key), found == model.end() ? IdTable::kNone : found->second) << key << " at " << step;
      }
    }
  }
}

}  // namespace
}  // namespace sqlglean::cli

// The forms the server's SQL log takes besides the one it writes today, each
// read from a fixture in that shape (tests/logs/) line by line, in blocks
// and in parts, with every statement, bind and timing a person would count.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sqllog/log_reader.h"
#include "sqllog/log_record.h"
#include "tests/log_test_support.h"

namespace sqlglean::cli {
namespace {

using sqllog::LogCounts;
using sqllog::LogStatement;

struct Expected {
  std::uint64_t line;
  std::string kind;
  std::string id;
  std::string session;
  std::string stamp;
  std::vector<std::optional<std::string>> binds;
  std::vector<std::pair<std::string, std::int64_t>> milliseconds;  // phase and time
  std::string first_line;  // of its text
};

struct Fixture {
  const char* file;
  std::vector<Expected> statements;
  // lines of statement text, binds, echoed binds, timings, other
  std::uint64_t statement_lines, bind_lines, echo_lines, timing_lines, other_lines;
};

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(SQLGLEAN_SOURCE_DIR) + "/tests/logs/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      // An excerpt that starts with the SQL text, its header line cut off:
      // the statement takes the stamp of the record after it and the cursor
      // id of the first timing that names one; a record's message on the
      // lines after it is a statement too.
      {"excerpt.log",
       {{1, "SELECT", "0F3A11C0", "0003a2f1:9", "2005-07-14 10:30:00", {"1-3P9X", "Main"},
         {{"Execute", 210}, {"Initial Fetch", 500}}, "SELECT"},
        {13, "UPDATE", "2B7C0E11", "0003a2f1:9", "2005-07-14 10:30:01", {"2005-07-14 10:30:01", "1-3P9X"},
         {{"Execute", 20}}, "UPDATE statement with ID: 2B7C0E11"},
        {20, "DELETE", "", "0003a2f1:9", "2005-07-14 10:30:02", {"1-9ZZ"}, {},
         "DELETE FROM CRMAPP.S_EVT_ACT WHERE ROW_ID = :1"}},
       12, 5, 0, 3, 1},
      // Timings that name no cursor, each on the line after a record with no
      // message: the latest statement of the record's session takes it.
      {"older_timings.log",
       {{1, "SELECT", "11", "0003a2f1:9", "2003-02-10 09:00:00", {"Smith"},
         {{"Execute", 1}, {"Initial Fetch", 1250}}, "SELECT statement with ID: 11"},
        {4, "SELECT", "12", "0003a2f1:12", "2003-02-10 09:00:00", {},
         {{"Execute", 300}, {"Prepare", 4}, {"Fetch", 2000}}, "SELECT statement with ID: 12"},
        {18, "INSERT/UPDATE", "13", "0003a2f1:9", "2003-02-10 09:00:03", {"1-AUD1"}, {{"Execute", 2}},
         "INSERT/UPDATE statement with ID: 13"}},
       6, 2, 0, 6, 12},
      // Statements as a record's message, their binds as "Bind Vars"
      // records (echoes where a bind line gave the value), their times as
      // records of their own.
      {"statement_records.log",
       {{1, "SELECT", "", "0003a2f1:9", "2017-05-13 14:07:38", {"1-3P9X", "Main"},
         {{"Prepare + Execute", 12}, {"Fetch", 250}}, "select ROW_ID, NAME from CRMAPP.S_ORG_EXT"},
        {7, "SELECT", "3C01", "0003a2f1:9", "2017-05-13 14:07:40", {"1-C1", "1-P1"}, {{"Execute", 40}},
         "SELECT statement with ID: 3C01"},
        {14, "UPDATE", "", "0003a2f1:9", "2017-05-13 14:07:41", {"2017-05-13 14:07:41", "1-C1"},
         {{"Prepare + Execute", 0}}, "update CRMAPP.S_CONTACT set LAST_UPD = :1"}},
       6, 6, 2, 4, 0},
      // Pasted: every TAB a space, a long line wrapped.
      {"pasted.log",
       {{1, "SELECT", "", "0", "2017-05-13 14:07:38", {"1-3P9X"}, {{"Prepare + Execute", 15}},
         "select ROW_ID, NAME, LOC from CRMAPP.S_ORG_EXT"},
        {5, "SELECT", "4D02", "0003a2f1:9", "2017-05-13 14:07:39", {"Smith", "Anna"}, {{"Execute", 730}},
         "SELECT statement with ID: 4D02"}},
       5, 3, 0, 2, 1},
  };
  return fixtures;
}

void ExpectRead(const testing::ReadResult& read, const Fixture& fixture, const std::string& how) {
  const std::string where = std::string(fixture.file) + " " + how;
  ASSERT_EQ(read.statements.size(), fixture.statements.size()) << where;
  for (std::size_t k = 0; k < read.statements.size(); ++k) {
    const LogStatement& got = read.statements[k];
    const Expected& expected = fixture.statements[k];
    const std::string at = where + ", statement " + std::to_string(k + 1);
    EXPECT_EQ(got.line, expected.line) << at;
    EXPECT_EQ(got.kind, expected.kind) << at;
    EXPECT_EQ(got.id, expected.id) << at;
    EXPECT_EQ(got.session, expected.session) << at;
    EXPECT_EQ(got.stamp, expected.stamp) << at;
    EXPECT_EQ(testing::DenseBinds(got), expected.binds) << at;
    std::vector<std::pair<std::string, std::int64_t>> times;
    for (const sqllog::LogTiming& time : got.times) times.emplace_back(time.phase, time.nanoseconds / 1'000'000);
    EXPECT_EQ(times, expected.milliseconds) << at;
    const std::string_view text = Text(got);
    EXPECT_EQ(text.substr(0, text.find('\r')), expected.first_line) << at;
  }
  const LogCounts& counts = read.counts;
  EXPECT_EQ(counts.statements, fixture.statements.size()) << where;
  EXPECT_EQ(counts.statement_lines, fixture.statement_lines) << where;
  EXPECT_EQ(counts.bind_lines, fixture.bind_lines) << where;
  EXPECT_EQ(counts.bind_echo_lines, fixture.echo_lines) << where;
  EXPECT_EQ(counts.timing_lines, fixture.timing_lines) << where;
  EXPECT_EQ(counts.other_lines, fixture.other_lines) << where;
  EXPECT_EQ(counts.lines, counts.statement_lines + counts.bind_lines + counts.bind_echo_lines +
                              counts.timing_lines + counts.other_lines)
      << where;
  EXPECT_EQ(read.uses.size(), counts.lines) << where;
}

TEST(LogFormsTest, EachFormReadWithEveryStatementBindAndTiming) {
  for (const Fixture& fixture : Fixtures()) {
    const std::string text = ReadFixture(fixture.file);
    ASSERT_FALSE(text.empty()) << fixture.file;
    ExpectRead(testing::ReadLogText(text), fixture, "line by line");
    ExpectRead(testing::ReadLogText(text, 7), fixture, "line by line in pieces of 7");
    for (std::size_t block : {1, 64, 100000}) {
      ExpectRead(testing::ReadLogBlocks(text, 13, block), fixture, "in blocks of " + std::to_string(block));
    }
    for (std::size_t part : {97, 100000}) {
      ExpectRead(testing::ReadLogParts(text, part), fixture, "in parts of " + std::to_string(part));
    }
  }
}

// Timings that name no cursor find their session's statement across the
// statements of other sessions, and across blocks cut between them.
TEST(LogFormsTest, TimingsOfASessionReachBackAcrossOtherSessions) {
  using testing::Lines;
  auto record = [](const std::string& session, const std::string& message) {
    return "ObjMgrSqlLog\tDetail\t4\t" + session + "\t2005-07-14 10:30:00\t" + message;
  };
  std::vector<std::string> lines;
  for (int k = 1; k <= 5; ++k) {
    lines.push_back(record("s" + std::to_string(k), "SELECT statement with ID: " + std::to_string(k)));
    lines.push_back("SELECT A FROM T" + std::to_string(k));
  }
  // Newest session first, then back to the oldest; then one no session has.
  for (int k = 5; k >= 1; --k) {
    lines.push_back(record("s" + std::to_string(k), ""));
    lines.push_back("***** SQL Statement Execute Time: " + std::to_string(k) + ".000 seconds *****");
    lines.push_back("");
  }
  lines.push_back(record("s9", "Time: 9s, Rows: 0"));  // no subtype that says which phase
  lines.push_back(record("s9", ""));
  lines.push_back("***** SQL Statement Fetch Time: 9.000 seconds *****");
  const std::string text = Lines(lines);
  for (const testing::ReadResult& read :
       {testing::ReadLogText(text), testing::ReadLogBlocks(text, 5, 1), testing::ReadLogParts(text, 50)}) {
    ASSERT_EQ(read.statements.size(), 5u);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(read.statements[k].cost_nanoseconds, std::int64_t{k + 1} * 1'000'000'000) << k;
    }
    EXPECT_EQ(read.counts.timing_lines, 5u);
    EXPECT_EQ(read.counts.other_by_kind[static_cast<int>(sqllog::OtherLine::kUnmatchedTiming)], 1u);
  }
}

// A statement without its header takes the stamp of the record after it,
// also where that record starts the next block.
TEST(LogFormsTest, AStatementWithoutHeaderTakesTheNextStamp) {
  const std::string text = testing::Lines(
      {"ObjMgrSqlLog\tDetail\t4\t0003a2f1:9\t2005-07-14 10:29:00\tAn error has occurred", "SELECT A FROM T",
       "  WHERE B = 1", "ObjMgrSqlLog\tDetail\t4\t0003a2f1:9\t2005-07-14 10:30:00\tSELECT statement with ID: 1",
       "SELECT C FROM T"});
  for (const testing::ReadResult& read :
       {testing::ReadLogText(text), testing::ReadLogBlocks(text, 7, 1), testing::ReadLogParts(text, 40)}) {
    ASSERT_EQ(read.statements.size(), 2u);
    EXPECT_EQ(read.statements[0].line, 2u);
    EXPECT_EQ(read.statements[0].stamp, "2005-07-14 10:30:00");
    EXPECT_EQ(read.statements[0].session, "0003a2f1:9");
    EXPECT_FALSE(read.statements[0].stamp_follows);
  }
}

// A statement given as a record's message has its times as records: a
// timing that names a cursor is another statement's, not its own.
TEST(LogFormsTest, OnlySqlTextWithoutItsHeaderTakesACursorId) {
  const std::string text = testing::Lines(
      {"ObjMgrSqlLog\tDetail\t4\ts1\t2005-07-14 10:30:00\tSELECT statement with ID: 1", "SELECT A FROM T",
       "SQLParseAndExecute\tStatement\t4\ts1\t2005-07-14 10:30:01\tselect B from T",
       "ObjMgrSqlLog\tDetail\t4\ts1\t2005-07-14 10:30:02\t" + testing::Timing("Fetch", "1", "2")});
  for (const testing::ReadResult& read : {testing::ReadLogText(text), testing::ReadLogBlocks(text, 7, 1)}) {
    ASSERT_EQ(read.statements.size(), 2u);
    EXPECT_EQ(read.statements[0].cost_nanoseconds, 2'000'000'000);
    EXPECT_EQ(read.statements[1].id, "");
    EXPECT_TRUE(read.statements[1].times.empty());
  }
}

TEST(LogFormsTest, RecordShapes) {
  sqllog::StampReader stamps;
  struct Row {
    const char* line;
    bool record;
    const char* stamp;
    const char* message;
    const char* subtype;
    const char* session;
  };
  const Row rows[] = {
      {"SQLParseAndExecute Statement 4 0 2017-05-13 14:07:38 select ROW_ID", true, "2017-05-13 14:07:38",
       "select ROW_ID", "Statement", "0"},
      {"SQLParseAndExecute Bind Vars 4 0003a2f1:9 2017-05-13 14:07:38 1: x", true, "2017-05-13 14:07:38", "1: x",
       "Bind Vars", "0003a2f1:9"},
      {"SQLParseAndExecute Prepare + Execute 4 0 2017-05-13 02:07:38 PM Time: 0s", true, "2017-05-13 02:07:38 PM",
       "Time: 0s", "Prepare + Execute", "0"},
      {"ObjMgrSqlLog Detail 4 0003a2f1:9 2005-07-14 10:30:00", true, "2005-07-14 10:30:00", "", "Detail",
       "0003a2f1:9"},
      // Prose with a date in it, too few fields, no level, no time, a TAB.
      {"Seen by the support desk on 2017-05-14 09:00 and handed on.", false, "", "", "", ""},
      {"Event Detail 2017-05-14 09:00:00 text", false, "", "", "", ""},
      {"Event Detail x 0 2017-05-14 09:00:00 text", false, "", "", "", ""},
      {"Event Detail 4 0 2017-05-14 text", false, "", "", "", ""},
      {"Event Detail 4 0 2017-05-14 09:00:00\ttext", false, "", "", "", ""},
      {"   WHERE T1.ROW_ID = :1", false, "", "", "", ""},
  };
  for (const Row& row : rows) {
    const std::optional<sqllog::LogRecordLine> got = sqllog::ParseSpacedRecordLine(row.line, stamps);
    ASSERT_EQ(got.has_value(), row.record) << row.line;
    if (!got) continue;
    EXPECT_EQ(got->stamp, row.stamp) << row.line;
    EXPECT_EQ(got->message, row.message) << row.line;
    EXPECT_EQ(sqllog::RecordSubtype(*got), row.subtype) << row.line;
    EXPECT_EQ(sqllog::RecordSession(*got), row.session) << row.line;
  }
  // With TABs: a record with no message at all, its stamp last.
  const std::optional<sqllog::LogRecordLine> bare =
      sqllog::ParseRecordLine("ObjMgrSqlLog\tDetail\t4\t0003a2f1:9\t2005-07-14 10:30:00", stamps);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->message, "");
  EXPECT_EQ(sqllog::RecordSession(*bare), "0003a2f1:9");
  EXPECT_FALSE(sqllog::ParseRecordLine("x\t2005-07-14 10:30:00", stamps).has_value());
}

TEST(LogFormsTest, MessageShapes) {
  EXPECT_EQ(sqllog::StatementWord("SELECT"), "SELECT");
  EXPECT_EQ(sqllog::StatementWord("  select ROW_ID"), "SELECT");
  EXPECT_EQ(sqllog::StatementWord("Update CRMAPP.S_ORG_EXT"), "UPDATE");
  EXPECT_EQ(sqllog::StatementWord("WITH(x)"), "WITH");
  EXPECT_EQ(sqllog::StatementWord("SELECT/*+ hint */ A"), "SELECT");
  EXPECT_EQ(sqllog::StatementWord("SELECTION made"), "");
  EXPECT_EQ(sqllog::StatementWord("Please continue."), "");
  EXPECT_EQ(sqllog::StatementWord("INSERT:"), "");

  EXPECT_EQ(sqllog::ParseTimeMessage("Time: 0.012s, Rows: 0, Avg. Time: 0.012s"), 12'000'000);
  EXPECT_EQ(sqllog::ParseTimeMessage("Time: 0s"), 0);
  EXPECT_EQ(sqllog::ParseTimeMessage("Time: 0.012\tCount: 3"), std::nullopt);
  EXPECT_EQ(sqllog::ParseTimeMessage("Time: s, Rows: 0"), std::nullopt);
  EXPECT_EQ(sqllog::ParseTimeMessage("Times: 1s"), std::nullopt);

  const std::optional<sqllog::BindLine> bind = sqllog::ParseBindVarsMessage("2: O'Brien");
  ASSERT_TRUE(bind.has_value());
  EXPECT_EQ(bind->number, 2u);
  EXPECT_EQ(bind->value, "O'Brien");
  EXPECT_FALSE(sqllog::ParseBindVarsMessage("0: x").has_value());
  EXPECT_FALSE(sqllog::ParseBindVarsMessage("10000: x").has_value());
  EXPECT_FALSE(sqllog::ParseBindVarsMessage("x: 1").has_value());

  const std::optional<sqllog::TimingLine> old = sqllog::ParseTimingLine("***** SQL Statement Initial Fetch Time: 0.001 seconds *****");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->phase, "Initial Fetch");
  EXPECT_EQ(old->id, "");
  EXPECT_EQ(old->nanoseconds, 1'000'000);
  EXPECT_FALSE(sqllog::ParseTimingLine("***** SQL Statement Execute Time: soon *****").has_value());
}

}  // namespace
}  // namespace sqlglean::cli

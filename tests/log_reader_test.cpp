// The log reader: records told by shape, statements with their binds and
// timings, and every line accounted for once, whatever the line ends and
// however the bytes arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sqllog/log_blocks.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_record.h"
#include "sqllog/log_stream.h"
#include "tests/log_test_support.h"

namespace sqlglean::cli {

using sqllog::LastBlockStart;
using sqllog::LogLineStream;
using sqllog::LogRecordLine;
using sqllog::LogSink;
using sqllog::LogStatement;
using sqllog::LogTiming;
using sqllog::LooksLikeStamp;
using sqllog::OtherLine;
using sqllog::ParseRecordLine;
using sqllog::ParseTimingLine;
using sqllog::StampReader;
using sqllog::Text;
using sqllog::TimingLine;
using sqllog::kOpenStatements;

namespace {

using testing::Lines;
using testing::ReadLogText;
using testing::Record;
using testing::Timing;

// The stamp most records carry; the reader must turn it into kSeconds, as
// StampsAreReadByTheLibrary checks.
constexpr char kStamp[] = "2005-07-14 10:30:00";
constexpr std::int64_t kSeconds = 1121337000;

// One statement the reader must hand on, in the form ExpectStatements compares against.
struct Expected {
  // Number, counted from 1, of the header record line that opened the statement. A lead-in line
  // before the header moves it to 2.
  std::uint64_t line;
  std::string kind;
  std::string id;
  // Binds in dense form, as DenseBinds builds them: placeholder :N at index N-1. A number never
  // bound is nullopt; a value bound as empty is "".
  std::vector<std::optional<std::string>> binds;
  // Whole milliseconds per phase, e.g. "0.812" seconds gives 812. ExpectStatements checks that no
  // fraction of a millisecond is lost.
  std::vector<std::pair<std::string, std::int64_t>> times;  // phase, milliseconds
  // The statement's text with its lines joined by CRLF, whatever line end the input used. Trailing
  // blank lines are dropped; blank lines inside the text are kept.
  std::string text;
};

// One log written as lines. It is run with every line end, every piece size and all three ways of
// reading.
struct ReaderCase {
  std::string name;
  std::vector<std::string> lines;
  std::vector<Expected> statements;
  // Compared with ReadResult.uses, which UseRecorder fills in line order. A '?' there means a line
  // was reported out of order or twice.
  std::string uses;  // S statement, B bind, T timing, O other: one letter a line
  // False makes Join drop the final line end, so the text stops in the middle of its last line.
  bool last_line_end = true;
};

// The cases pin down how lines are classified. A record whose message ends in " statement with ID:
// <id>" opens a statement. Bind and timing records attach to the latest statement that matches
// them. A bind or timing with no statement to attach to, an unreadable stamp, or a bind number
// that is 0, 10000 or missing is an O line (or continues the statement, for the stamp).
std::vector<ReaderCase> Cases() {
  // Header shared by several cases. The text before " statement with ID:" becomes kind "SELECT"
  // and the text after it becomes id "1D4A2F10", both trimmed.
  const std::string header = Record(kStamp, "SELECT statement with ID: 1D4A2F10");
  return {
      {"the_example_record_by_record",
       {header, "SELECT", "      T1.CONFLICT_ID,", "      T1.NAME", "   FROM", "       S_ORG T1",
        "   WHERE T1.ROW_ID = :1 AND T1.LOC = :2", "", Record(kStamp, "Bind variable 1: 1-3P9X"),
        Record(kStamp, "Bind variable 2: O'Brien"),
        Record("2005-07-14 10:30:01", Timing("Execute", "1D4A2F10", "0.812")),
        Record("2005-07-14 10:30:01", Timing("Initial Fetch", "1D4A2F10", "0.004")),
        "SessionLog\tInfo\t3\t0003a2f1:0\t2005-07-14 10:30:02\tUser ADMIN logged off"},
       {{1, "SELECT", "1D4A2F10", {"1-3P9X", "O'Brien"}, {{"Execute", 812}, {"Initial Fetch", 4}},
         "SELECT statement with ID: 1D4A2F10\r\nSELECT\r\n      T1.CONFLICT_ID,\r\n      T1.NAME\r\n   FROM\r\n"
         "       S_ORG T1\r\n   WHERE T1.ROW_ID = :1 AND T1.LOC = :2"}},
       "SSSSSSSSBBTTO"},
      {"blank_lines_at_the_end_go_those_inside_stay",
       {header, "SELECT A", "", "  FROM T", "", "   ", "\t", Record(kStamp, "Done")},
       {{1, "SELECT", "1D4A2F10", {}, {}, "SELECT statement with ID: 1D4A2F10\r\nSELECT A\r\n\r\n  FROM T"}},
       "SSSSSSSO"},
      {"header_alone", {header, Record(kStamp, "Next")}, {{1, "SELECT", "1D4A2F10", {}, {}, "SELECT statement with ID: 1D4A2F10"}}, "SO"},
      {"file_ends_inside_a_statement",
       {"lead-in text", header, "SELECT A, B", "  FROM T WHERE X = :1", "  AND Y"},
       {{2, "SELECT", "1D4A2F10", {}, {}, "SELECT statement with ID: 1D4A2F10\r\nSELECT A, B\r\n  FROM T WHERE X = :1\r\n  AND Y"}},
       "OSSSS",
       false},
      {"unreadable_stamp_is_no_record_and_continues_the_statement",
       {header, "SELECT A", "SqlLog\tDetail\t4\tsid\t2005-13-45 10:30:00\tBind variable 1: x",
        Record(kStamp, "Bind variable 1: y")},
       {{1, "SELECT", "1D4A2F10", {"y"}, {},
         "SELECT statement with ID: 1D4A2F10\r\nSELECT A\r\nSqlLog\tDetail\t4\tsid\t2005-13-45 10:30:00\tBind variable 1: x"}},
       "SSSB"},
      {"fields_before_the_stamp_vary_and_are_not_stamps",
       {"E\t4\t10:30\t" + std::string(kStamp) + "\tDELETE statement with ID: 7", "DELETE FROM T",
        "A\tB\tC\tD\tE\tF\t" + std::string(kStamp) + "\tBind variable 1: 1",
        "E\t12:00:00\t" + std::string(kStamp) + "\tBind variable 2: 2"},
       {{1, "DELETE", "7", {"1", "2"}, {}, "DELETE statement with ID: 7\r\nDELETE FROM T"}},
       "SSBB"},
      {"shapes_that_are_not_records",
       {std::string(kStamp) + "\tSELECT statement with ID: 1",  // no field before the stamp
        "SqlLog\t" + std::string(kStamp),                        // no TAB after it
        "SqlLog " + std::string(kStamp) + " SELECT statement with ID: 1",  // spaces, not TABs
        "SqlLog\t2005-07-14 10:30:00 x\tSELECT statement with ID: 1",     // more than a stamp
        "SqlLog\tT10:30\tSELECT statement with ID: 1"},
       {},
       "OOOOO"},
      {"message_keeps_its_tabs_and_spaces",
       {header, Record(kStamp, "Bind variable 1: a\tb"), Record(kStamp, "Bind variable 2:  padded  ")},
       {{1, "SELECT", "1D4A2F10", {"a\tb", " padded  "}, {}, "SELECT statement with ID: 1D4A2F10"}},
       "SBB"},
      {"bind_values_may_be_empty_missing_or_hold_header_words",
       {header, Record(kStamp, "Bind variable 3: statement with ID: 99"), Record(kStamp, "Bind variable 1:"),
        Record(kStamp, "Bind variable 5: "), Record(kStamp, "Bind variable 1: again")},
       {{1, "SELECT", "1D4A2F10", {"again", std::nullopt, "statement with ID: 99", std::nullopt, ""}, {},
         "SELECT statement with ID: 1D4A2F10"}},
       "SBBBB"},
      {"bind_numbers_out_of_range_are_other_records",
       {header, Record(kStamp, "Bind variable 0: x"), Record(kStamp, "Bind variable 10000: x"),
        Record(kStamp, "Bind variable : x"), Record(kStamp, "Bind variable 1 x")},
       {{1, "SELECT", "1D4A2F10", {}, {}, "SELECT statement with ID: 1D4A2F10"}},
       "SOOOO"},
      {"binds_belong_to_the_latest_statement",
       {Record(kStamp, "Bind variable 1: orphan"), Record(kStamp, "SELECT statement with ID: A"),
        Record(kStamp, "INSERT/UPDATE statement with ID: B"), Record(kStamp, "Bind variable 1: b")},
       {{2, "SELECT", "A", {}, {}, "SELECT statement with ID: A"},
        {3, "INSERT/UPDATE", "B", {"b"}, {}, "INSERT/UPDATE statement with ID: B"}},
       "OSSB"},
      {"timings_belong_to_the_latest_statement_with_their_id",
       {Record(kStamp, "SELECT statement with ID: X"), Record(kStamp, "SELECT statement with ID: Y"),
        Record(kStamp, Timing("Execute", "X", "1.5")), Record(kStamp, "SELECT statement with ID: X"),
        Record(kStamp, Timing("Execute", "X", "0.25")), Record(kStamp, Timing("Fetch", "Y", "0.001")),
        Record(kStamp, Timing("Fetch", "Y", "0.002")), Record(kStamp, Timing("Execute", "Z", "9")),
        Record(kStamp, Timing("Execute", "X", "abc"))},
       {{1, "SELECT", "X", {}, {{"Execute", 1500}}, "SELECT statement with ID: X"},
        {2, "SELECT", "Y", {}, {{"Fetch", 3}}, "SELECT statement with ID: Y"},
        {4, "SELECT", "X", {}, {{"Execute", 250}}, "SELECT statement with ID: X"}},
       "SSTSTTTOO"},
      {"kind_and_id_without_their_spaces",
       {Record(kStamp, "  INSERT/UPDATE statement with ID:  0A1B \t"), "UPDATE T SET A = :1"},
       {{1, "INSERT/UPDATE", "0A1B", {}, {}, "  INSERT/UPDATE statement with ID:  0A1B \t\r\nUPDATE T SET A = :1"}},
       "SS"},
      {"lines_after_other_records_are_other_lines",
       {"before", "", Record(kStamp, "SBL-DBC-00105: An error has occurred"), "Please continue.", "",
        Record(kStamp, "SELECT statement with ID: 1"), Record(kStamp, "Bind variable 1: v"),
        Record(kStamp, Timing("Execute", "1", "2")), "stray"},
       {{6, "SELECT", "1", {"v"}, {{"Execute", 2000}}, "SELECT statement with ID: 1"}},
       "OOOOOSBTO"},
      // A value's line breaks are its own: the lines up to the next record
      // belong to it, but for the blank lines at its end.
      {"bind_values_over_several_lines",
       {header, "SELECT A FROM T WHERE B = :1 AND C = :2", Record(kStamp, "Bind variable 1: first line"),
        "  second line", "", "third after a blank", "", "", Record(kStamp, "Bind variable 2: "), "",
        Record(kStamp, "Bind variable 3:"), "x", Record(kStamp, "Done")},
       {{1, "SELECT", "1D4A2F10",
         {"first line\r\n  second line\r\n\r\nthird after a blank", "", "\r\nx"},
         {},
         "SELECT statement with ID: 1D4A2F10\r\nSELECT A FROM T WHERE B = :1 AND C = :2"}},
       "SSBBBBBBBBBBO"},
      {"nul_bytes_are_text",
       {header, std::string("SELECT A\0B", 10), Record(kStamp, std::string("Bind variable 1: \0", 18))},
       {{1, "SELECT", "1D4A2F10", {std::string("\0", 1)}, {}, "SELECT statement with ID: 1D4A2F10\r\n" + std::string("SELECT A\0B", 10)}},
       "SSB"},
  };
}

// Builds the case's text. Lines puts a line end after every line, e.g. {"a","b"} with "\n" gives
// "a\nb\n", or "a\nb" when last_line_end is false.
std::string Join(const std::vector<std::string>& lines, std::string_view line_end, bool last_line_end) {
  std::string text = Lines(lines, line_end);
  // An empty list yields empty text, so there is nothing to strip.
  if (!last_line_end && !lines.empty() && text.ends_with(line_end)) text.resize(text.size() - line_end.size());
  return text;
}

// Compares the statements in order; `where` names the case, line end, piece size and way of
// reading in any failure.
void ExpectStatements(const std::vector<LogStatement>& got, const std::vector<Expected>& expected,
                      const std::string& where) {
  // ASSERT returns from this helper on a size mismatch, so the loop never indexes past the end of
  // `expected`.
  ASSERT_EQ(got.size(), expected.size()) << where;
  for (std::size_t k = 0; k < got.size(); ++k) {
    const LogStatement& s = got[k];
    const Expected& e = expected[k];
    EXPECT_EQ(s.line, e.line) << where;
    // Every statement must carry a pointer to the file name the reader was given.
    EXPECT_EQ(*s.file, testing::kTestFile) << where;
    EXPECT_EQ(s.kind, e.kind) << where;
    EXPECT_EQ(s.id, e.id) << where;
    // Statements hold binds sparsely, sorted by number; the dense form makes gaps and duplicates
    // visible in the comparison.
    EXPECT_EQ(testing::DenseBinds(s), e.binds) << where;
    EXPECT_EQ(Text(s), e.text) << where;
    std::vector<std::pair<std::string, std::int64_t>> times;
    std::int64_t sum = 0;
    for (const LogTiming& t : s.times) {
      // Nanoseconds are cut down to milliseconds here, so the check on the next line is what
      // catches any remainder.
      times.emplace_back(t.phase, t.nanoseconds / 1'000'000);
      EXPECT_EQ(t.nanoseconds % 1'000'000, 0) << where;
      sum += t.nanoseconds;
    }
    EXPECT_EQ(times, e.times) << where;
    // The statement's cost must equal the sum of all its phases, e.g. 812 + 4 ms for the first
    // case.
    EXPECT_EQ(s.cost_nanoseconds, sum) << where;
  }
}

// Each case runs 3 line ends × 5 piece sizes × 3 ways of reading, and every run must give the same
// lines, statements and counts.
TEST(LogReaderTest, CasesForEveryLineEndAndEveryCut) {
  for (const ReaderCase& c : Cases()) {
    // A lone CR must end a line just as LF and CRLF do, even when it is the last byte of a piece.
    for (std::string_view line_end : {"\r\n", "\n", "\r"}) {
      const std::string text = Join(c.lines, line_end, c.last_line_end);
      // For ReadLogText, 0 means the whole text in one push. The block and part readers get at
      // least 1, because their loops advance by that amount and 0 would never finish.
      for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
        const std::string where = c.name + " line end " + (line_end == "\r" ? "CR" : line_end == "\n" ? "LF" : "CRLF") +
                                  " pieces of " + std::to_string(piece);
        // Line by line, in blocks as small as can be, and in parts of a
        // file read by several workers, as small as can be.
        for (int way : {0, 1, 2}) {
          // A block threshold of 1 cuts wherever LastBlockStart allows once any byte waits, so as
          // many block boundaries as possible are tried.
          const testing::ReadResult result =
              way == 0   ? ReadLogText(text, piece)
              : way == 1 ? testing::ReadLogBlocks(text, std::max<std::size_t>(piece, 1), 1)
                         : testing::ReadLogParts(text, std::max<std::size_t>(piece, 1));
          const std::string how = where + (way == 1 ? " in blocks" : way == 2 ? " in parts" : "");
          EXPECT_EQ(result.uses, c.uses) << how;
          ExpectStatements(result.statements, c.statements, how);
          // Counts every input line, the final unterminated one included; a text that ends with a
          // line end does not count an empty line after it.
          EXPECT_EQ(result.counts.lines, c.lines.size()) << how;
          EXPECT_EQ(result.counts.statements, c.statements.size()) << how;
          // Each line falls into exactly one of the four classes, matching the one letter it gets
          // in `uses`.
          EXPECT_EQ(result.counts.lines, result.counts.statement_lines + result.counts.bind_lines +
                                             result.counts.timing_lines + result.counts.other_lines)
              << how;
        }
      }
    }
  }
}

TEST(LogReaderTest, StampsAreReadByTheLibrary) {
  // The second stamp has spaces around it and a PM time: 15:15:42 is 4 h 45 min 42 s after
  // 10:30:00, which is kSeconds + 17142 = 1121354142.
  const testing::ReadResult result = ReadLogText(Lines({Record("2005-07-14 10:30:00", "SELECT statement with ID: 1"),
                                                        Record(" 2005-07-14 03:15:42 PM ", "SELECT statement with ID: 2"),
                                                        Record("2106-02-07 06:28:16", "SELECT statement with ID: 3")}));
  ASSERT_EQ(result.statements.size(), 3u);
  EXPECT_EQ(result.statements[0].seconds, kSeconds);
  EXPECT_EQ(result.statements[0].stamp, "2005-07-14 10:30:00");
  EXPECT_EQ(result.statements[1].seconds, 1121354142);
  // The stamp is kept exactly as written, including its spaces, while seconds come from its
  // reading.
  EXPECT_EQ(result.statements[1].stamp, " 2005-07-14 03:15:42 PM ");  // as written
  // 4294967296 is 2^32, so seconds must be held in 64 bits.
  EXPECT_EQ(result.statements[2].seconds, std::int64_t{4294967296});  // beyond 32 bits
}

TEST(LogReaderTest, OtherLinesSayWhy) {
  const testing::ReadResult result = ReadLogText(
      Lines({"header of the file", Record(kStamp, "Bind variable 1: x"), Record(kStamp, Timing("Execute", "9", "1")),
             Record(kStamp, "Login"), "more", Record(kStamp, "SELECT statement with ID: 1")}));
  ASSERT_EQ(result.others.size(), 5u);
  const OtherLine kinds[] = {OtherLine::kBeforeFirstRecord, OtherLine::kUnmatchedBind, OtherLine::kUnmatchedTiming,
                             OtherLine::kRecord, OtherLine::kContinuation};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(result.others[k].number, k + 1);
    EXPECT_EQ(result.others[k].kind, kinds[k]);
    EXPECT_EQ(result.counts.other_by_kind[static_cast<int>(kinds[k])], 1u);
  }
  EXPECT_EQ(result.others[4].line, "more");
  EXPECT_EQ(result.counts.records, 4u);
}

// What a statement holds grows with the lines the log gave, not with the
// numbers in them: a lone high placeholder number is one value, and many
// phases are each found again by name.
TEST(LogReaderTest, HoldsWhatTheLinesGaveNotWhatTheirNumbersSay) {
  // Only three numbers are bound, so the statement holds three entries, not a list sized by the
  // 9999 in the placeholder.
  std::vector<std::string> lines = {Record(kStamp, "SELECT statement with ID: 1"), "SELECT :9999 FROM DUAL",
                                    Record(kStamp, "Bind variable 9999: last"), Record(kStamp, "Bind variable 2: b"),
                                    Record(kStamp, "Bind variable 700: m"), Record(kStamp, "Bind variable 2: b2")};
  constexpr int kPhases = 3000;
  // Three thousand distinct phases of 1 s each; each must keep its own entry in first-seen order.
  for (int k = 0; k < kPhases; ++k) lines.push_back(Record(kStamp, Timing("P" + std::to_string(k), "1", "1")));
  // A repeated phase adds to its existing entry: P7 becomes 1 + 2 = 3 s and P2999 becomes 1 + 3 =
  // 4 s. The count stays at kPhases.
  lines.push_back(Record(kStamp, Timing("P7", "1", "2")));
  lines.push_back(Record(kStamp, Timing("P2999", "1", "3")));
  const testing::ReadResult result = ReadLogText(Lines(lines));
  ASSERT_EQ(result.statements.size(), 1u);
  const LogStatement& statement = result.statements[0];
  // Sorted by number, with the repeated 2 holding its later value "b2".
  const std::vector<sqllog::LogBind> binds = {{2, "b2"}, {700, "m"}, {9999, "last"}};
  EXPECT_EQ(statement.binds, binds);
  // FindBind gives a pointer into the statement or nullptr, so the call is checked before
  // dereferencing.
  EXPECT_EQ(sqllog::FindBind(statement, 700) != nullptr ? *sqllog::FindBind(statement, 700) : "", "m");
  EXPECT_EQ(sqllog::FindBind(statement, 1), nullptr);
  ASSERT_EQ(statement.times.size(), static_cast<std::size_t>(kPhases));
  EXPECT_EQ(statement.times[7].nanoseconds, 3'000'000'000);
  EXPECT_EQ(statement.times[kPhases - 1].nanoseconds, 4'000'000'000);
  // 3000 phases of 1 s, plus 2 s and 3 s more, make 3005 s.
  EXPECT_EQ(statement.cost_nanoseconds, std::int64_t{kPhases + 5} * 1'000'000'000);
  // A copy finds its phases as the original does.
  LogStatement copy = statement;
  // Adds 1 nanosecond to P1500 in the copy: 1 s becomes 1'000'000'001 ns. The unchanged size shows
  // the copy found the existing entry instead of adding a new one.
  sqllog::AddTiming(copy, "P1500", 1);
  EXPECT_EQ(copy.times[1500].nanoseconds, 1'000'000'001);
  EXPECT_EQ(copy.times.size(), static_cast<std::size_t>(kPhases));
}

// A timing line reaches back only kOpenStatements statements; the older ones
// have been handed on, in log order, while the log was still being read.
TEST(LogReaderTest, TimingsReachBackAWindowOfStatements) {
  std::vector<std::string> lines;
  // Makes kOpenStatements + 1 statements, S0 through S<kOpenStatements>, one more than a timing
  // can reach.
  for (std::size_t k = 0; k <= kOpenStatements; ++k) {
    lines.push_back(Record(kStamp, "SELECT statement with ID: S" + std::to_string(k)));
  }
  // Only the latest kOpenStatements statements accept timings, so this line becomes an O line.
  lines.push_back(Record(kStamp, Timing("Execute", "S0", "1")));  // out of reach
  lines.push_back(Record(kStamp, Timing("Execute", "S1", "1")));  // the oldest in reach
  const std::string text = Lines(lines);
  // The window must hold across line-by-line reading, tiny and large blocks, and both small and
  // large parts.
  for (const testing::ReadResult& result : {ReadLogText(text), testing::ReadLogBlocks(text, 100, 1),
                                            testing::ReadLogBlocks(text, 4096, 3000), testing::ReadLogParts(text, 1),
                                            testing::ReadLogParts(text, 3000)}) {
    ASSERT_EQ(result.statements.size(), kOpenStatements + 1);
    EXPECT_TRUE(result.statements[0].times.empty());
    EXPECT_EQ(result.statements[1].cost_nanoseconds, 1'000'000'000);
    // The S0 timing is an other line and the S1 timing is a timing line.
    EXPECT_EQ(result.uses.substr(result.uses.size() - 2), "OT");
    // Statements come out in log order, each on the line of its own header, even after being
    // handed on early.
    for (std::size_t k = 0; k < result.statements.size(); ++k) EXPECT_EQ(result.statements[k].line, k + 1);
  }
}

// Sink for the pause test. It keeps only statement ids and a readable line for each late timing:
// "<id> <phase> line <timing line> of <statement line>".
struct Collect : LogSink {
  std::vector<std::string> ids;
  void Statement(LogStatement&& statement) override { ids.push_back(statement.id); }
  // Other lines are ignored here; the test checks them through stream.counts().
  void Other(std::string_view, std::uint64_t, OtherLine) override {}
  void LateTiming(const sqllog::LogLateTiming& timing) override {
    late.push_back(timing.id + " " + timing.phase + " line " + std::to_string(timing.line) + " of " +
                   std::to_string(timing.statement_line));
  }
  std::vector<std::string> late;
};

// When a pipe pauses, what has its timings goes out; the latest statement
// waits for its first timing. A timing that comes after its statement went
// out is a late one, never lost; one whose statement is out of reach is.
TEST(LogReaderTest, PauseHandsOnWhatIsDone) {
  Collect sink;
  // The sink is held by reference and receives output during Line, Pause and Finish.
  LogLineStream stream(&testing::kTestFile, sink);
  std::uint64_t number = 0;
  // Numbers lines from 1 in the order they are fed, as the reader expects.
  auto line = [&](const std::string& text) { stream.Line(text, ++number); };
  line(Record(kStamp, "SELECT statement with ID: A"));
  line(Record(kStamp, Timing("Execute", "A", "1")));
  line(Record(kStamp, "SELECT statement with ID: B"));
  line(Record(kStamp, "SELECT statement with ID: C"));
  line("SELECT X FROM T");
  // A already has a timing and B is no longer the latest, so both go out. C is the latest and
  // still has no timing, so it waits.
  stream.Pause();
  EXPECT_EQ(sink.ids, (std::vector<std::string>{"A", "B"}));
  // C is still open, so this line continues C's text rather than becoming an other line.
  line("  WHERE Y = 1");  // C's text goes on
  line(Record(kStamp, Timing("Fetch", "A", "1")));  // after A went out
  stream.Pause();
  // C still has no timing, so this pause hands nothing on.
  EXPECT_EQ(sink.ids.size(), 2u);
  EXPECT_EQ(sink.late, (std::vector<std::string>{"A Fetch line 7 of 1"}));
  line(Record(kStamp, Timing("Execute", "C", "2")));
  stream.Pause();
  EXPECT_EQ(sink.ids, (std::vector<std::string>{"A", "B", "C"}));
  // These new statements push B out of the window of kOpenStatements.
  for (std::uint64_t k = 0; k < sqllog::kOpenStatements; ++k) {
    line(Record(kStamp, "SELECT statement with ID: N" + std::to_string(k)));
  }
  stream.Pause();
  // B is beyond the window, so this line counts as an unmatched other line and not as a late
  // timing.
  line(Record(kStamp, Timing("Fetch", "B", "1")));  // B is out of reach now
  stream.Finish();
  EXPECT_EQ(sink.late.size(), 1u);
  EXPECT_EQ(stream.counts().other_by_kind[static_cast<int>(OtherLine::kUnmatchedTiming)], 1u);
  EXPECT_EQ(stream.counts().statement_lines, 5u + sqllog::kOpenStatements);
  // A's Execute, A's late Fetch and C's Execute: a late timing still counts as a timing line.
  EXPECT_EQ(stream.counts().timing_lines, 3u);
}

// LastBlockStart gives the offset of the last statement header record at which a block may be cut,
// or npos.
TEST(LogBlocksTest, CutsOnlyBeforeWholeHeaderRecords) {
  const std::string header = Record(kStamp, "SELECT statement with ID: 1");
  struct Row {
    std::string text;
    bool at_end;
    std::size_t expected;
  };
  const Row rows[] = {
      {header + "\r\nSELECT A\r\n" + header + "\r\n", false, header.size() + 12},
      {header + "\nx\n" + header, false, std::string::npos},  // the last line may go on
      {header + "\nx\n" + header, true, header.size() + 3},
      {header + "\rx\r" + header + "\r", false, header.size() + 3},
      {header + "\n", false, std::string::npos},  // nothing before it
      {"x\n" + Record(kStamp, "Bind variable 1: SELECT statement with ID: 1") + "\n", false, std::string::npos},
      {"x\n" + Record(kStamp, Timing("statement with ID: 1", "X", "1")) + "\n", false, std::string::npos},
      {"x\nSELECT statement with ID: 1\n", false, std::string::npos},  // no record
      {"x\n" + header + "\ny\nSELECT statement with ID: 2\n", false, 2},
  };
  for (const Row& row : rows) EXPECT_EQ(LastBlockStart(row.text, row.at_end), row.expected) << row.text;
}

TEST(LogRecordTest, StampShapes) {
  // Accepted: dashed dates with or without a time, surrounding spaces, fractions, am/pm on either
  // side, and as little as "1-3".
  for (const char* stamp : {"2005-07-14 10:30:00", "2005-07-14", "07-14", " 2005-07-14 10:30:00.500 ",
                            "2005-07-14 3 pm", "2005-07-14 PM 3:15", "1-3"}) {
    EXPECT_TRUE(LooksLikeStamp(stamp)) << stamp;
  }
  // Rejected: no dash, a 'T' joint, trailing text or an offset, dashes in place of the time, and
  // "1-3P9X".
  for (const char* field : {"", "4", "10:30", "0003a2f1:0", "Detail", "-5", "2005-", "2005-07-14T10:30",
                            "2005-07-14 10:30:00 x", "2005-07-14 10:30 pmx", "2005-07-14-10-30",
                            "2005-07-14 10:30:00 +0000", "1-3P9X", "2005-07-14 10:30:00.500 PM and more text"}) {
    EXPECT_FALSE(LooksLikeStamp(field)) << field;
  }
}

// StampReader remembers the last stamp it read; IsLast must compare every byte, whatever the
// stamp's length.
TEST(LogRecordTest, StampReaderKnowsTheLastStampByEveryByte) {
  // Short, word-sized and long stamps: a change in any byte is a new stamp.
  for (const std::string stamp : {"1-3", "07-14 3 pm", "2005-7-1", "2005-07-14 10:30:00", "2005-07-14 10:30:00.5 pm",
                                  "2005-07-14 10:30:00.500 PM"}) {
    StampReader stamps;
    ASSERT_TRUE(stamps.Read(stamp).has_value()) << stamp;
    EXPECT_TRUE(stamps.IsLast(stamp)) << stamp;
    // A longer string and a string shortened at the front must both differ from the remembered
    // stamp.
    EXPECT_FALSE(stamps.IsLast(stamp + " ")) << stamp;
    EXPECT_FALSE(stamps.IsLast(stamp.substr(1))) << stamp;
    for (std::size_t k = 0; k < stamp.size(); ++k) {
      std::string changed = stamp;
      // Flipping the lowest bit changes exactly one byte, so only byte k differs from the
      // remembered stamp.
      changed[k] = static_cast<char>(changed[k] ^ 1);
      EXPECT_FALSE(stamps.IsLast(changed)) << stamp << " changed at " << k;
    }
  }
}

// A line read after a record that began the same way is read as it would be
// on its own: the same stamp, the same place, the same message.
TEST(LogRecordTest, ALineReadAfterARecordIsReadAsOnItsOwn) {
  // Shared start of a record line, ending in the TAB after the stamp.
  const std::string head = "SqlLog\tDetail\t4\t0003a2f1:0\t2005-07-14 10:30:00\t";
  struct Pair {
    std::string before;
    std::string line;
  };
  // The `before` line warms the reader. The shapes of `line` include a missing message, a missing
  // TAB, a different session field, and a stamp-like field earlier in the line.
  const Pair pairs[] = {
      {head + "Bind variable 1: A", head + "Bind variable 2: B"},
      {head + "x", head},                                        // the same beginning, no message
      {head + "x", head.substr(0, head.size() - 1)},             // no TAB after the stamp
      {head + "x", "SqlLog\tDetail\t4\t0003a2f1:1\t2005-07-14 10:30:00\ty"},  // another session
      {head + "x", "SqlLog\t2005-07-14\t4\t0003a2f1:0\t2005-07-14 10:30:00\ty"},  // a stamp before
      {"A\t07-14 3 pm\tB\t2005-07-14 10:30:00\tx", "A\t07-14 3 pm\tB\tC"},
      {"A\t2005-13-45 10:30:00\tx", "A\t2005-13-45 10:30:00\ty"},  // no readable stamp
      {"A\t2005-07-14 10:30:00\t\tx", "A\t2005-07-14 10:30:00\t\ty"},
      {head + "x", std::string(head.size() - 3, 'x')},
  };
  for (const Pair& pair : pairs) {
    StampReader warm;
    // Only the warm reader's state matters here; the result is discarded.
    ParseRecordLine(pair.before, warm);
    StampReader cold;
    const std::optional<LogRecordLine> expected = ParseRecordLine(pair.line, cold);
    const std::optional<LogRecordLine> got = ParseRecordLine(pair.line, warm);
    ASSERT_EQ(got.has_value(), expected.has_value()) << pair.line;
    if (!got) continue;
    // Stamp and message are views into pair.line, and both parses read the same string object, so
    // equal pointers prove the same place in the line.
    EXPECT_EQ(got->stamp.data(), expected->stamp.data()) << pair.line;
    EXPECT_EQ(got->stamp.size(), expected->stamp.size()) << pair.line;
    EXPECT_EQ(got->seconds, expected->seconds) << pair.line;
    EXPECT_EQ(got->message.data(), expected->message.data()) << pair.line;
    EXPECT_EQ(got->message.size(), expected->message.size()) << pair.line;
  }
}

// ParseTimingLine splits a timing message into phase, id and nanoseconds, or rejects it.
TEST(LogRecordTest, TimingLines) {
  struct Row {
    std::string message;
    std::optional<std::pair<std::string, std::int64_t>> phase_nanoseconds;
    std::string id;
  };
  const Row rows[] = {
      {Timing("Execute", "1D4A2F10", "0.812"), std::make_pair("Execute", 812'000'000), "1D4A2F10"},
      {Timing("Initial Fetch", "X", "12"), std::make_pair("Initial Fetch", 12'000'000'000), "X"},
      {Timing("Fetch", "X", ".5"), std::make_pair("Fetch", 500'000'000), "X"},
      {Timing("Fetch", "X", "0.1234567891"), std::make_pair("Fetch", 123'456'789), "X"},
      {"SQL Statement Execute Time for SQL Cursor with ID 7: 1 second", std::make_pair("Execute", 1'000'000'000), "7"},
      {Timing("Execute", "X", "-1"), std::nullopt, ""},
      {Timing("Execute", "X", "1e3"), std::nullopt, ""},
      {Timing("Execute", "X", "99999999999"), std::nullopt, ""},
      {Timing("", "X", "1"), std::nullopt, ""},
      {"***** SQL Statement Execute Time for SQL Cursor with ID X 1 seconds *****", std::nullopt, ""},
      {"***** SQL Statement Execute Time for SQL Cursor with ID X: 1 minutes *****", std::nullopt, ""},
      // The phase ends at the first whole " Time for SQL Cursor with ID ".
      {Timing("Odd Time", "X", "2"), std::make_pair("Odd Time", 2'000'000'000), "X"},
      {Timing("Execute", "A:B", "2"), std::make_pair("Execute", 2'000'000'000), "A:B"},
      {"SQL Statement  Time for SQL Cursor with ID  Time for SQL Cursor with ID X: 1 seconds", std::nullopt, ""},
      {"SQL Statement Execute Time for SQL Cursor with I", std::nullopt, ""},
      {"SQL Statement Execute Time for SQL Cursor with ID X:", std::nullopt, ""},
      {"SQL Statement ", std::nullopt, ""},
  };
  for (const Row& row : rows) {
    // Runs each row through a fresh parse, so no state carries over between rows.
    const std::optional<TimingLine> timing = ParseTimingLine(row.message);
    // ASSERT stops the row before phase_nanoseconds is dereferenced when only one side has a
    // value.
    ASSERT_EQ(timing.has_value(), row.phase_nanoseconds.has_value()) << row.message;
    if (!timing) continue;
    EXPECT_EQ(timing->phase, row.phase_nanoseconds->first) << row.message;
    EXPECT_EQ(timing->nanoseconds, row.phase_nanoseconds->second) << row.message;
    EXPECT_EQ(timing->id, row.id) << row.message;
  }
}

}  // namespace
}  // namespace sqlglean::cli

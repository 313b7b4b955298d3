// Reading statements block by block hands out the same statements as
// splitting the whole text, wherever the blocks or a pipe's pieces happen to
// end, and with pauses between the pieces.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "statements/statement_splitter.h"
#include "statements/statement_stream.h"
#include "tests/scripted_source.h"

namespace sqlglean::cli {

using io::ScriptedSource;
using io::TextBlock;
using io::TextInput;
using io::View;
using statements::StatementStream;

using statements::IsHeaderLine;
using statements::LastStatementStart;
using statements::SplitStatements;
using statements::StatementStream;

namespace {

std::vector<std::string> WholeText(const std::string& text) {
  std::vector<std::string> statements;
  for (std::string_view s : SplitStatements(text)) statements.emplace_back(s);
  return statements;
}

std::vector<std::string> Streamed(const std::string& text, std::size_t block_size, bool pipe) {
  ScriptedSource source(ScriptedSource::Pieces(text, block_size, pipe), pipe);
  TextInput input(source, "UTF-8");
  StatementStream stream(input, block_size);
  std::vector<std::string> statements;
  TextBlock run;
  for (StatementStream::Event event = stream.Next(run); event != StatementStream::kEnd;
       event = stream.Next(run)) {
    if (event != StatementStream::kStatements) continue;
    for (std::string_view s : SplitStatements(View(run))) statements.emplace_back(s);
  }
  return statements;
}

const std::string kTexts[] = {
    "SELECT statement with ID: 1\r\nSELECT B, A FROM T\r\n"
    "SELECT statement with ID: 2\r\nSELECT\r\n  D,\r\n  C\r\n FROM U\r\n"
    "INSERT/UPDATE statement with ID: 3\r\nUPDATE T SET A = 1\r\n",
    "\r\n\r\nSELECT statement with ID: 1\r\nSELECT A FROM T",  // blank lead-in
    "SELECT A FROM T WHERE X = 'statement with I'\r\nD",          // near miss
    "lead-in text\nSELECT statement with ID: 9\nSELECT A FROM T\n",
    "no header at all",
    // Old editors end lines with CR alone.
    "SELECT statement with ID: 1\rSELECT B, A FROM T\rSELECT statement with ID: 2\rSELECT D FROM U\r",
    "x\rSELECT statement with ID: 1\nSELECT A FROM T\r\n",
};

TEST(StatementStreamTest, SameStatementsForEveryBlockSize) {
  for (const std::string& text : kTexts) {
    for (std::size_t block = 1; block <= text.size() + 1; ++block) {
      for (bool pipe : {false, true}) {
        EXPECT_EQ(Streamed(text, block, pipe), WholeText(text))
            << "block " << block << (pipe ? " pipe: " : " file: ") << text;
      }
    }
  }
}

// Long lines, read 4 KiB at a time: the same statements as the whole text,
// and where runs start is found looking at each byte a few times, not again
// after every read (a mark on a long line is not searched back from to the
// line's start each time).
TEST(StatementStreamTest, LongLinesAreCutLookingAtEachByteAFewTimes) {
  const std::size_t n = std::size_t{4} << 20;
  std::string marks;  // a log whose line ends were lost
  while (marks.size() < n) marks += "SELECT statement with ID: 1 SELECT A FROM T ";
  std::string statements;
  while (statements.size() < n) statements += "SELECT statement with ID: 1\r\nSELECT A\r\n  FROM T\r\n";
  const std::string texts[] = {
      std::string(n, 'x'),
      "lead-in\r\n" + marks + "\r\nSELECT statement with ID: 2\r\nSELECT B FROM U\r\n",
      "SELECT statement with ID: 1\r\nSELECT " + std::string(n, 'A') + " FROM T\r\n" + statements,
      statements + std::string(n, '\0'),
  };
  for (const std::string& text : texts) {
    ScriptedSource source(ScriptedSource::Pieces(text, 4096, false), false);
    TextInput input(source, "UTF-8");
    StatementStream stream(input);
    std::vector<std::string> read;
    TextBlock run;
    for (StatementStream::Event event = stream.Next(run); event != StatementStream::kEnd; event = stream.Next(run)) {
      ASSERT_EQ(event, StatementStream::kStatements);
      for (std::string_view statement : SplitStatements(View(run))) read.emplace_back(statement);
    }
    const std::string where = text.substr(0, 40);
    EXPECT_TRUE(read == WholeText(text)) << where;
    EXPECT_EQ(stream.bytes_read(), text.size()) << where;
    EXPECT_LE(stream.bytes_searched(), 4 * text.size()) << where;
  }
}

TEST(StatementStreamTest, EmptyInputGivesNothing) {
  EXPECT_TRUE(Streamed("", 4, false).empty());
  EXPECT_TRUE(Streamed("", 4, true).empty());
  EXPECT_TRUE(WholeText("").empty());
}

TEST(StatementSplitterTest, EveryLineEndStartsTheHeaderLine) {
  // A lone CR ends a line like LF and CR LF: the header line after it starts
  // a statement, and the text before it stays with the statement before.
  struct Row {
    const char* text;
    std::vector<std::string> statements;
  };
  const Row rows[] = {
      {"A FROM T\rB statement with ID: 2\rC", {"A FROM T\r", "B statement with ID: 2\rC"}},
      {"A FROM T\r\nB statement with ID: 2\r\nC", {"A FROM T\r\n", "B statement with ID: 2\r\nC"}},
      {"A FROM T\nB statement with ID: 2\nC", {"A FROM T\n", "B statement with ID: 2\nC"}},
      {"A\rB\nC statement with ID: 1", {"A\rB\n", "C statement with ID: 1"}},
      {"   \r\t\rX statement with ID: 1\rY", {"X statement with ID: 1\rY"}},
      // Several marks on one line start one statement, at the line's start.
      {"A statement with ID: 1 statement with ID: 2\nB statement with ID: 3 C statement with ID: 4\rD",
       {"A statement with ID: 1 statement with ID: 2\n", "B statement with ID: 3 C statement with ID: 4\rD"}},
      {"lead\r\nstatement with IDstatement with ID\r\nx statement with ID\r\n",
       {"lead\r\n", "statement with IDstatement with ID\r\n", "x statement with ID\r\n"}},
  };
  for (const Row& row : rows) EXPECT_EQ(WholeText(row.text), row.statements) << row.text;
}

// A header line holds the mark behind the statement's kind, which stands at
// the line's start, behind blanks or behind a record's fields; a bind value
// or a comment that mentions the phrase is no header.
TEST(StatementSplitterTest, OnlyAHeaderLineStartsAStatement) {
  struct Row {
    std::string_view line;
    bool header;
  };
  const Row rows[] = {
      {"SELECT statement with ID: 1", true},
      {"INSERT/UPDATE statement with ID: 1", true},
      {"SqlLog\tDetail\t4\t0003a2f1:9\t2005-07-14 10:30:07\tDELETE statement with ID: 4A", true},
      {"SqlLog\tDetail\t  SELECT statement with ID: 4A", true},
      {"   SELECT statement with ID: 4A", true},
      {"statement with ID", true},
      {"\tstatement with ID", true},
      {"SqlLog\tDetail\t4\t0003a2f1:9\t2005-07-14 10:30:07\tBind variable 1: see statement with ID: 77", false},
      {"-- the statement with ID 7 is slow", false},
      {"SELECT  statement with ID: 1", false},  // two spaces: no kind right before it
      {"SELECTstatement with ID: 1", false},
      {"a b statement with ID: 1 and SELECT statement with ID: 2", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsHeaderLine(row.line), row.header) << row.line;
    const std::string text = "SELECT A FROM T\r\n" + std::string(row.line) + "\r\nB";
    EXPECT_EQ(SplitStatements(text).size(), row.header ? 2u : 1u) << row.line;
    EXPECT_EQ(LastStatementStart(text), row.header ? 17u : 0u) << row.line;
  }
}

TEST(StatementSplitterTest, LastStatementStartIsTheLineOfTheLastMark) {
  // The line of the last mark at or after the place searched from; 0 when
  // there is none there, or when it is on the first line.
  struct Row {
    std::string_view text;
    std::size_t from;
    std::size_t start;
  };
  const Row rows[] = {
      {"", 0, 0},
      {"statement with I", 0, 0},
      {"SELECT statement with ID: 1\r\nA", 0, 0},
      {"A\r\nSELECT statement with ID: 2\r\nB", 0, 3},
      {"A\nstatement with ID\nB\rX statement with ID: 3\rC", 0, 22},
      {"A\nstatement with ID\nB\rX statement with ID: 3\rC", 25, 0},
      {"A\nstatement with ID\nB\rX statement with ID: 3\rC", 24, 22},
      {"A\nstatement with ID\nB\rwwwwwwwwww statement with IDstatement with ID", 0, 22},
      {"A\nB statement with ID", 0, 2},
      {"A\nB statement with ID", 5, 0},
      {"A\nB statement with IX\nwith ID statement wit", 0, 0},
      {"A\r\nBind variable 1: see statement with ID: 77\r\nB", 0, 0},
      {"A\r\nB\tDetail\tSELECT statement with ID: 1\r\nsee: a statement with ID", 0, 3},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LastStatementStart(row.text, row.from), row.start) << row.text << " from " << row.from;
  }
}

TEST(StatementStreamTest, APipeSaysWhenItWaitsAndWhenItPaused) {
  // The first statement is complete once the second header line arrives;
  // the second is open at the pause, and OpenText holds it from its start.
  ScriptedSource source({"SELECT statement with ID: 1\nSELECT A FROM T\nSELECT statement with ID: 2\nSEL",
                         ScriptedSource::kPause, "ECT B FROM U\n"},
                        true);
  TextInput input(source, "UTF-8");
  StatementStream stream(input);
  TextBlock run;
  ASSERT_EQ(stream.Next(run), StatementStream::kStatements);
  EXPECT_EQ(View(run), "SELECT statement with ID: 1\nSELECT A FROM T\n");
  EXPECT_EQ(stream.Next(run), StatementStream::kWaiting);
  EXPECT_EQ(stream.Next(run), StatementStream::kPaused);
  EXPECT_EQ(stream.OpenText(), "SELECT statement with ID: 2\nSEL");
  ASSERT_EQ(stream.Next(run), StatementStream::kStatements);
  EXPECT_EQ(View(run), "SELECT statement with ID: 2\nSELECT B FROM U\n");
  EXPECT_EQ(stream.Next(run), StatementStream::kEnd);
}

TEST(StatementStreamTest, ARunHandedBackIsReadIntoAgain) {
  // A file of many runs is read through the same two blocks when each run
  // is passed back to Next; a long statement's block is not kept.
  std::string text;
  for (int k = 0; k < 200; ++k) text += "SELECT statement with ID: " + std::to_string(k) + "\nSELECT A FROM T\n";
  const std::string long_statement = "SELECT statement with ID: x\nSELECT " + std::string(5000, 'B') + " FROM T\n";
  for (bool with_long_statement : {false, true}) {
    const std::string input_text = with_long_statement ? long_statement + text : text;
    ScriptedSource source({input_text}, false);
    TextInput input(source, "UTF-8");
    StatementStream stream(input, 256);
    std::set<const char*> blocks;
    std::string read_back;
    TextBlock run;
    for (StatementStream::Event event = stream.Next(run); event != StatementStream::kEnd; event = stream.Next(run)) {
      ASSERT_EQ(event, StatementStream::kStatements);
      read_back += View(run);
      if (View(run) != long_statement) blocks.insert(run.data());
    }
    EXPECT_EQ(read_back, input_text);
    EXPECT_LE(blocks.size(), 3u) << with_long_statement;
  }
}

}  // namespace
}  // namespace sqlglean::cli

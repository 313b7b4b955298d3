// `sqlglean format` on streamed input: whatever pieces and pauses the bytes
// arrive in, the output is byte for byte what the same bytes give from a
// file; and a statement that is complete is out before the reader waits.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "statements/format_input.h"
#include "statements/statement_output.h"
#include "tests/scripted_source.h"
#include "tests/statement_cases.h"

namespace sqlglean::cli {

using io::OutputSink;
using io::ScriptedSource;
using io::TextInput;
using io::Wait;
using statements::AppendStatementOutput;
using statements::FormatInParts;
using statements::FormatInput;
using statements::InputReport;

namespace {

// Keeps what is written, and what had been written at each flush.
class CapturedOutput final : public OutputSink {
 public:
  bool Write(std::string_view bytes) override {
    text += bytes;
    return true;
  }
  bool Flush() override {
    at_flush.push_back(text);
    return true;
  }
  std::string text;
  std::vector<std::string> at_flush;
};

CapturedOutput Format(const std::vector<std::string>& pieces, bool streamed, bool lf, unsigned jobs) {
  ScriptedSource source(pieces, streamed);
  TextInput input(source, "UTF-8");
  CapturedOutput out;
  const InputReport report = FormatInput(input, lf, jobs, out);
  EXPECT_FALSE(report.write_failed || report.formatting_out_of_memory || report.reading_out_of_memory);
  return out;
}

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream file(std::string(SQLGLEAN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string WithLineEnds(std::string text, std::string_view line_end) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
      out += line_end;
      ++k;
    } else if (text[k] == '\n') {
      out += line_end;
    } else {
      out += text[k];
    }
  }
  return out;
}

// Logs as they reach a pipe: the shared statement cases end to end, the
// bundled examples, and statements cut where a pause could fall (before
// FROM, inside a quote, inside a comment), in each kind of line end.
std::vector<std::string> Logs() {
  std::vector<std::string> logs;
  std::string cases;
  for (const auto& row : sqlglean_cases::kMultiLineCases) cases += row.input;
  for (const auto& row : sqlglean_cases::kSingleLineCases) {
    cases += "SELECT statement with ID: 1\r\n";
    cases += row.input;
    cases += "\r\n";
  }
  const std::string examples = ReadSourceFile("examples/session_excerpt.sql") +
                               ReadSourceFile("examples/account_query.sql");
  const std::string cut =
      "SELECT statement with ID: 1\r\nSELECT\r\n      T1.B,\r\n      T1.A\r\n   FROM T1\r\n"
      "   WHERE T1.X = 'a\r\nb'\r\n"
      "SELECT statement with ID: 2\r\nSELECT 'x FROM y\r\n' B, A FROM T /* FROM\r\n*/ WHERE 1\r\n"
      "SELECT statement with ID: 3\r\nSELECT /*+ HINT\r\n */ B, A\r\nFROM T\r\n"
      "no header: SELECT B, A\r\nFROM T\r\n";
  for (const std::string& log : {cases, examples, cut, std::string("SELECT B, A FROM T\r\nWHERE 1\r\n")}) {
    for (std::string_view line_end : {"\r\n", "\n", "\r"}) logs.push_back(WithLineEnds(log, line_end));
  }
  return logs;
}

// Pieces that end at every line end of `text`, each followed by a pause.
std::vector<std::string> PausedAtLineEnds(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n' || text[k] == '\r') {
      pieces.push_back(text.substr(from, k + 1 - from));
      pieces.emplace_back(ScriptedSource::kPause);
      from = k + 1;
    }
  }
  if (from < text.size()) pieces.push_back(text.substr(from));
  return pieces;
}

TEST(FormatInputTest, PipesWithPausesGiveTheBytesOfAFile) {
  for (const std::string& log : Logs()) {
    for (bool lf : {false, true}) {
      const std::string file = Format({log}, false, lf, 1).text;
      ASSERT_FALSE(file.empty());
      EXPECT_EQ(Format({log}, false, lf, 4).text, file) << "on four threads";
      EXPECT_EQ(Format(PausedAtLineEnds(log), true, lf, 1).text, file) << "paused at each line end: " << log;
      EXPECT_EQ(Format(PausedAtLineEnds(log), true, lf, 3).text, file) << "paused, three threads: " << log;
      for (std::size_t piece : {1, 7, 64}) {
        EXPECT_EQ(Format(ScriptedSource::Pieces(log, piece, true), true, lf, 2).text, file)
            << "pieces of " << piece << " with pauses: " << log;
      }
    }
  }
}

// A file read in parts by the threads themselves: parts of any size, and a
// UTF-8 byte-order mark before the text, give the bytes of one thread.
TEST(FormatInputTest, PartsOfAnySizeGiveTheBytesOfOneThread) {
  std::vector<std::string> logs = Logs();
  logs.push_back("\xEF\xBB\xBF" + logs.front());
  for (const std::string& log : logs) {
    for (bool lf : {false, true}) {
      const std::string file = Format({log}, false, lf, 1).text;
      for (std::size_t part_size : {1, 7, 64, 4096}) {
        ScriptedSource source({log}, false);
        TextInput input(source, "UTF-8");
        ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
        ASSERT_TRUE(input.PartsSize());
        CapturedOutput out;
        const InputReport report = FormatInParts(input, *input.PartsSize(), lf, 3, part_size, out);
        EXPECT_FALSE(report.write_failed || report.formatting_out_of_memory || input.failed());
        EXPECT_EQ(out.text, file) << "parts of " << part_size << ": " << log.substr(0, 80);
      }
    }
  }
}

// A file that tells a size of 0 (as those of /proc do) is still read to its
// end on several threads.
TEST(FormatInputTest, AFileThatTellsNoSizeIsReadToItsEnd) {
  const std::string log = "SELECT statement with ID: 1\r\nSELECT B, A FROM T\r\n";
  ScriptedSource source({log}, false);
  source.ClaimSize(0);
  TextInput input(source, "UTF-8");
  CapturedOutput out;
  FormatInput(input, false, 4, out);
  EXPECT_EQ(out.text, Format({log}, false, false, 1).text);
  EXPECT_FALSE(out.text.empty());
}

// A part that cannot be read ends the input there: the statements before it
// are printed, none after it, and the input tells why.
TEST(FormatInputTest, APartThatCannotBeReadEndsTheInput) {
  std::string log;
  for (int k = 0; k < 2000; ++k) log += "SELECT statement with ID: " + std::to_string(k) + "\r\nSELECT B, A FROM T\r\n";
  const std::string statement = "SELECT statement with ID: 0\r\nSELECT B, A FROM T\r\n";
  ScriptedSource source({log}, false);
  source.FailReadsReaching(log.size() / 2);
  TextInput input(source, "UTF-8");
  ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
  CapturedOutput out;
  FormatInParts(input, log.size(), false, 4, statement.size(), out);
  ASSERT_TRUE(input.failed());
  EXPECT_EQ(input.error(), std::strerror(EIO));
  const std::string whole = Format({log}, false, false, 1).text;
  EXPECT_FALSE(out.text.empty());
  EXPECT_LT(out.text.size(), whole.size() / 2 + statement.size());
  EXPECT_EQ(out.text, whole.substr(0, out.text.size())) << "only whole statements, in order";
}

// A file of one statement is printed as the formatter's result itself, its
// line end written after it: every way a result can end (none, CR LF, a
// lone CR, a lone LF, nothing at all) still gets exactly one line end, on
// one thread and on several, with and without --lf.
TEST(FormatInputTest, OneStatementGetsOneLineEnd) {
  const std::string wide = [] {
    std::string sql = "SELECT statement with ID: 1\r\nSELECT\r\n";
    for (int k = 3000; k > 0; --k) sql += "      T1.COLUMN_" + std::to_string(k) + ",\r\n";
    return sql + "      T1.A\r\n   FROM T1";
  }();
  const std::string statements[] = {
      "SELECT statement with ID: 1\r\nSELECT\r\n      T1.B,\r\n      T1.A\r\n   FROM T1\r\n",
      "SELECT statement with ID: 1\r\nSELECT B, A FROM T",
      "SELECT statement with ID: 1\r\nSELECT B, A FROM T\r\nWHERE X = 'a\r\r",
      "SELECT statement with ID: 1\r\nSELECT B, A FROM T\n\n",
      "SELECT statement with ID: 1\r\n",
      "no header: SELECT B, A FROM T",
      wide,
  };
  for (const std::string& statement : statements) {
    for (bool lf : {false, true}) {
      std::string expected;
      AppendStatementOutput(statement, lf, expected);
      for (unsigned jobs : {1u, 4u}) {
        EXPECT_EQ(Format({statement}, false, lf, jobs).text, expected)
            << (lf ? "--lf, " : "") << jobs << " threads: " << statement.substr(0, 80);
      }
    }
  }
}

TEST(FormatInputTest, AStatementIsOutBeforeTheReaderWaits) {
  const std::string first = "SELECT statement with ID: 1\r\nSELECT B, A FROM T\r\n";
  const std::string second = "SELECT statement with ID: 2\r\nSELECT D, C FROM U\r\n";
  std::string first_alone;
  AppendStatementOutput(first, false, first_alone);

  // Completed by the next header line: out at the first wait.
  CapturedOutput by_header = Format({first, "SELECT statement with ID: 2\r\n", ScriptedSource::kPause,
                                     "SELECT D, C FROM U\r\n"},
                                    true, false, 2);
  ASSERT_FALSE(by_header.at_flush.empty());
  EXPECT_EQ(by_header.at_flush.front(), first_alone);

  // Still open when the input pauses: out at the pause, as the complete
  // statement it turned out to be.
  CapturedOutput by_pause = Format({first, ScriptedSource::kPause, second}, true, false, 2);
  ASSERT_GE(by_pause.at_flush.size(), 2u);
  EXPECT_EQ(by_pause.at_flush[1], first_alone);
  EXPECT_EQ(by_pause.text, Format({first + second}, false, false, 1).text);
}

TEST(FormatInputTest, AnOpenSelectListWaitsForTheStatementToComplete) {
  // Before its FROM a statement could still become anything: nothing of it
  // is printed at the pause.
  const std::string head = "SELECT statement with ID: 1\r\nSELECT B,\r\n";
  const std::string tail = "  A\r\nFROM T\r\n";
  CapturedOutput out = Format({head, ScriptedSource::kPause, tail}, true, false, 1);
  for (const std::string& flushed : out.at_flush) EXPECT_EQ(flushed, "");
  EXPECT_EQ(out.text, Format({head + tail}, false, false, 1).text);
}

}  // namespace
}  // namespace sqlglean::cli

// The log command's input: a file read in blocks and a pipe read line by
// line see the same text, whatever mark starts the input: a UTF-8 mark is
// dropped and UTF-16 converted, with the lines numbered as in the text, or
// refused naming the character and its line.
#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "io/line_splitter.h"
#include "io/run_stream.h"
#include "io/text_input.h"
#include "sqllog/log_blocks.h"
#include "sqllog/log_input.h"
#include "tests/scripted_source.h"

namespace sqlglean::cli {

using sqllog::LogInputEvents;
using sqllog::ReadLogBlocks;
using sqllog::ReadLogInput;

using io::ScriptedSource;
using io::SplitLines;
using io::TextInput;
using io::Wait;

namespace {

// A small log: a statement over several lines with a bind beyond ASCII, and
// one line of each ending.
const std::string kLog =
    "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\tSELECT statement with ID: 1\r\n"
    "SELECT A\r\n  FROM T\n"
    "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\tBind variable 1: M\xC3\xBCller\r"
    "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:01\tSELECT statement with ID: 2\r\n"
    "SELECT B FROM U";

std::string Utf16(const std::string& utf8, bool big_endian) {
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(utf8);
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (int32_t k = 0; k < units.length(); ++k) {
    const char16_t unit = units[k];
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

struct Read {
  std::string text;                                     // the blocks, one after the other
  std::vector<std::pair<std::uint64_t, std::string>> lines;  // numbered, from a pipe
  bool ok = true;
  std::string error;
};

// Reads `bytes` as a file in blocks of at least `block_bytes`, or as a pipe
// line by line, handed over in pieces of `piece` bytes (with pauses).
Read ReadAs(const std::string& bytes, const std::string& codeset, bool streamed, std::size_t piece,
            std::size_t block_bytes) {
  ScriptedSource source(ScriptedSource::Pieces(bytes, piece, streamed), streamed);
  TextInput input(source, codeset);
  Read read;
  const std::string name = "server.log";
  if (input.Start(Wait::kForever) == TextInput::kFailed) {
    read.ok = false;
  } else if (streamed) {
    LogInputEvents events;
    events.line = [&read](std::string_view line, std::uint64_t number) { read.lines.emplace_back(number, line); };
    read.ok = ReadLogInput(input, events);
  } else {
    read.ok = ReadLogBlocks(
        input, block_bytes, [&read](io::TextBlock block) { read.text.append(io::View(block)); },
        [] { return io::TextBlock(); });
  }
  read.error = input.error();
  return read;
}

std::vector<std::pair<std::uint64_t, std::string>> NumberedLines(const std::string& text) {
  std::vector<std::pair<std::uint64_t, std::string>> lines;
  SplitLines(text, [&lines](std::string_view line, std::uint64_t number) { lines.emplace_back(number, line); });
  return lines;
}

TEST(LogInputTest, MarksAsEveryCommandReadsThemInFilesAndPipes) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* codeset;  // what UTF-16 is converted to
    std::string text;     // what the reader must see
  };
  const std::string latin1_log = "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\tBind variable 1: M\xFCller\r\n";
  const Case cases[] = {
      {"no_mark", kLog, "UTF-8", kLog},
      {"no_mark_bytes_kept", latin1_log, "UTF-8", latin1_log},
      {"utf8_mark_dropped", "\xEF\xBB\xBF" + kLog, "UTF-8", kLog},
      {"utf8_mark_only_at_the_start", "\xEF\xBB\xBF" + kLog + "\xEF\xBB\xBF", "UTF-8", kLog + "\xEF\xBB\xBF"},
      {"utf16le", Utf16(kLog, false), "UTF-8", kLog},
      {"utf16be", Utf16(kLog, true), "UTF-8", kLog},
      {"utf16_to_latin1", Utf16(kLog, false), "ISO-8859-1", std::string(kLog).replace(kLog.find("\xC3\xBC"), 2, "\xFC")},
      {"utf16_mark_alone", Utf16("", false), "UTF-8", ""},
      {"empty", "", "UTF-8", ""},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}, c.bytes.size() + 1}) {
      const std::string where = std::string(c.name) + " in pieces of " + std::to_string(piece);
      // Blocks as small as can be, and one block for the whole.
      for (std::size_t block_bytes : {std::size_t{1}, std::size_t{1} << 20}) {
        const Read file = ReadAs(c.bytes, c.codeset, false, piece, block_bytes);
        EXPECT_TRUE(file.ok) << where << ": " << file.error;
        EXPECT_EQ(file.text, c.text) << where << " blocks of " << block_bytes;
      }
      const Read pipe = ReadAs(c.bytes, c.codeset, true, piece, 0);
      EXPECT_TRUE(pipe.ok) << where << ": " << pipe.error;
      EXPECT_EQ(pipe.lines, NumberedLines(c.text)) << where << " from a pipe";
    }
  }
}

TEST(LogInputTest, Utf16ThatDoesNotConvertIsRefusedNamingItsLine) {
  const std::string bytes = Utf16(kLog, false);
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
    // A file: refused before any of it is read.
    const Read file = ReadAs(bytes, "ANSI_X3.4-1968", false, piece, 1);
    EXPECT_FALSE(file.ok);
    EXPECT_EQ(file.text, "");
    EXPECT_NE(file.error.find("the character U+00FC on line 4 has no form"), std::string::npos) << file.error;
    // A pipe: the lines before it, and not the one it cuts.
    const Read pipe = ReadAs(bytes, "ANSI_X3.4-1968", true, piece, 0);
    EXPECT_FALSE(pipe.ok);
    const auto lines = NumberedLines(kLog);
    EXPECT_EQ(pipe.lines, decltype(lines)(lines.begin(), lines.begin() + 3)) << piece;
    EXPECT_NE(pipe.error.find("U+00FC on line 4"), std::string::npos) << pipe.error;
  }
}

// A file read in blocks by one thread, as with --jobs 1 and for every
// converted input: however long its lines, and however the reads cut them,
// the blocks give the text back, each but the first starting at a header
// record, and where to cut is found looking at each byte a few times, not
// again after every read.
TEST(LogInputTest, BlocksOfLongLinesAreFoundLookingAtEachByteAFewTimes) {
  const std::string record = "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\t";
  const std::string header = record + "SELECT statement with ID: 1\r\n";
  const std::size_t n = std::size_t{4} << 20;
  std::string other_records;
  while (other_records.size() < n) other_records += record + "Begin: BusComp \"Account\"\r\n";
  std::string binds_with_marks;  // a mark the cut must look at and refuse, line after line
  while (binds_with_marks.size() < n) binds_with_marks += record + "Bind variable 1: SELECT statement with ID: 2\r\n";
  std::string records_in_one_line;  // line ends lost
  while (records_in_one_line.size() < n) records_in_one_line += header.substr(0, header.size() - 2) + " ";
  const std::pair<std::string, std::string> logs[] = {
      {"records without statements", other_records},
      {"binds that hold the mark", header + binds_with_marks + header},
      {"a long statement line", header + "SELECT A FROM T WHERE B IN (" + std::string(n, '1') + ")\r\n" + header},
      {"a long header record", "x\r\n" + record + "SELECT statement with ID: 1 " + std::string(n, 'z') + "\r\n" + header},
      {"records, then NUL bytes", kLog + "\r\n" + std::string(n, '\0')},
      {"header records in one long line", "x\r\n" + records_in_one_line + "\r\n" + header},
  };
  for (const auto& [name, text] : logs) {
    for (bool utf16 : {false, true}) {
      const std::string where = name + (utf16 ? " in UTF-16" : "");
      ScriptedSource source(ScriptedSource::Pieces(utf16 ? Utf16(text, false) : text, 4096, false), false);
      TextInput input(source, "UTF-8");
      io::RunStream stream(input, sqllog::kLogBlockCut);
      std::string joined;
      io::TextBlock run;
      for (io::RunStream::Event event = stream.Next(run); event != io::RunStream::kEnd; event = stream.Next(run)) {
        ASSERT_EQ(event, io::RunStream::kStatements) << where;
        const std::string_view block = io::View(run);
        if (!joined.empty()) {
          EXPECT_TRUE(sqllog::IsBlockStartLine(block.substr(0, block.find_first_of("\r\n")))) << where;
        }
        joined += block;
      }
      EXPECT_TRUE(joined == text) << where;
      EXPECT_EQ(stream.bytes_read(), text.size()) << where;
      EXPECT_LE(stream.bytes_searched(), 4 * text.size()) << where;
    }
  }
}

// Where the whole lines of an open text end: a CR at the very end may still
// get its LF, so the line it ends waits.
TEST(LogInputTest, WholeLinesEndBehindTheLastLineEnd) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},          {"a", 0},           {"a\r\n", 3},     {"a\r\nb", 3},
      {"a\nb\n", 4},    {"a\rb", 2},         {"a\r", 0},        {"a\r\nb\r", 3},
      {"a\rb\r\nc", 5}, {"a\n\rb", 3},
  };
  for (const auto& [text, end] : cases) {
    EXPECT_EQ(io::RunStream::WholeLinesEnd(text), end) << testing::PrintToString(text);
  }
}

// From a pipe that pauses, with pauses handed on: the blocks join back into
// the text; at each pause the open statement goes too where it has a timing
// (its lines up to the last line end), never one without.
TEST(LogInputTest, APauseHandsOnTheOpenStatementOnlyWithItsTiming) {
  const std::string record = "SqlLog\tDetail\t4\t1:0\t2005-07-14 10:30:00\t";
  const std::string timed = record + "SELECT statement with ID: 1\r\nSELECT A FROM T\r\n" + record +
                            "***** SQL Statement Execute Time for SQL Cursor with ID 1: 0.5 seconds *****\r\n";
  const std::string untimed = record + "SELECT statement with ID: 2\r\nSELECT B FROM T\r\n";
  const std::string late = record + "***** SQL Statement Fetch Time for SQL Cursor with ID 1: 1 seconds *****\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string handed_on;  // the blocks' texts one after the other, "|" for a pause
  };
  const std::string pause = ScriptedSource::kPause;
  const std::vector<Case> cases = {
      {"timed, then paused", {timed, pause, untimed}, timed + "|" + untimed},
      {"untimed waits", {untimed, pause, late}, "|" + untimed + late},
      {"a line cut by the pause", {timed + "SqlLog\tDet", pause, "ail\n" + untimed},
       timed + "|SqlLog\tDetail\n" + untimed},
      {"timed behind another", {untimed + timed, pause, late + untimed}, untimed + timed + "|" + late + untimed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.pieces, true);
    TextInput input(source, "UTF-8");
    std::string handed_on;
    ReadLogBlocks(
        input, io::kBlockBytes, [&](io::TextBlock block) { handed_on += io::View(block); },
        [] { return io::TextBlock(); }, {}, [&] { handed_on += '|'; });
    EXPECT_EQ(handed_on, c.handed_on);
  }
}

}  // namespace
}  // namespace sqlglean::cli

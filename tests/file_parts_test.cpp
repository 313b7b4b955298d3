// A file read in parts by several threads: whatever the part size, the
// parts' runs lie end to end and give the file back, and no statement is
// split between two of them.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_parts.h"
#include "statements/statement_splitter.h"
#include "tests/scripted_source.h"

namespace sqlglean::io {

using statements::SplitStatements;
using statements::kHeaderMark;
using statements::kStatementStartRule;

namespace {

// A regular file whose bytes are `text`, but that tells `claimed` as its
// size: a file cut short after it was opened.
class ShrunkFile final : public ByteSource {
 public:
  ShrunkFile(std::string text, std::uint64_t claimed) : text_(std::move(text)), claimed_(claimed) {}
  ReadResult Read(char*, std::size_t, Wait) override { return {ReadResult::kEnd}; }
  bool streamed() const override { return false; }
  bool SeekTo(std::size_t) override { return false; }
  std::optional<std::uint64_t> Size() const override { return claimed_; }
  ReadResult ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const override {
    if (offset >= text_.size()) return {ReadResult::kEnd};
    const std::size_t size = std::min<std::size_t>(capacity, text_.size() - offset);
    std::memcpy(into, text_.data() + offset, size);
    return {ReadResult::kData, size};
  }

 private:
  std::string text_;
  std::uint64_t claimed_;
};

// The runs of all parts of `part_size` bytes, in order.
std::vector<std::string> Runs(const TextInput& input, std::uint64_t size, std::uint64_t part_size) {
  std::vector<std::string> runs;
  TextBlock block;
  for (std::uint64_t from = 0; from < size; from += part_size) {
    runs.emplace_back(ReadPartRun(input, size, FilePart{from, std::min(size, from + part_size)}, block, kStatementStartRule));
  }
  return runs;
}

std::vector<std::string> Statements(std::string_view text) {
  std::vector<std::string> statements;
  for (std::string_view statement : SplitStatements(text)) statements.emplace_back(statement);
  return statements;
}

// Checks the runs of `text` in parts of every size up to `most` (and a few
// larger), against the statements of the whole text.
void ExpectWholeStatements(const std::string& text, std::uint64_t most) {
  ScriptedSource source({text}, false);
  TextInput input(source, "UTF-8");
  ASSERT_EQ(input.Start(Wait::kForever), text.empty() ? TextInput::kEnd : TextInput::kText);
  const std::vector<std::string> whole = Statements(text);
  std::vector<std::uint64_t> sizes;
  for (std::uint64_t size = 1; size <= most; ++size) sizes.push_back(size);
  for (std::uint64_t size : {1000, 5000, 1 << 20}) sizes.push_back(size);
  for (std::uint64_t part_size : sizes) {
    std::string joined;
    std::vector<std::string> statements;
    for (const std::string& run : Runs(input, text.size(), part_size)) {
      joined += run;
      for (std::string& statement : Statements(run)) statements.push_back(std::move(statement));
    }
    ASSERT_EQ(joined, text) << "parts of " << part_size << " bytes";
    ASSERT_EQ(statements, whole) << "parts of " << part_size << " bytes";
  }
}

TEST(FilePartsTest, RunsGiveTheTextBackInWholeStatements) {
  const std::string cases[] = {
      "",
      "x",
      "SELECT statement with ID: 1\r\nSELECT B, A FROM T\r\n",
      // lead-in, every kind of line end, a mark in the middle of a line, two
      // marks on one line, a line end split between CR and LF at any place
      "lead-in\r\nSELECT statement with ID: 1\r\nSELECT B\r\nFROM T\n"
      "UPDATE statement with ID: 2\nUPDATE T SET A = 1\r"
      "DELETE statement with ID: 3\rDELETE T\r\n"
      "text statement with ID: 4 statement with ID: 5\r\n\r\n\r\n"
      "statement with ID: 6",
      // a mark cut by no line end at all: one long line
      std::string(300, 'a') + " statement with ID: 1 " + std::string(300, 'b'),
      // marks close together, blank lines between
      "statement with ID\nstatement with ID\n\nstatement with ID\r\n\rstatement with ID",
      // a near-mark and a mark spanning what would be a part's end
      "statement with I\r\nxstatement with ID: 7\r\nSELECT A FROM T\r\n",
  };
  for (const std::string& text : cases) ExpectWholeStatements(text, text.size() + 2);
}

TEST(FilePartsTest, RandomLogsInPartsOfAnySize) {
  // Pieces that make line starts, marks and line ends fall everywhere.
  const std::string pieces[] = {"SELECT statement with ID: 1", "\r\n", "\n", "\r", " A,", "FROM T", "statement with ID",
                                "   ",                          "x",    "'\n", "statement with I"};
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 40)(random);
    for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    ExpectWholeStatements(text, 48);
  }
}

TEST(FilePartsTest, LongStatementsAreReadWholeByTheirFirstPart) {
  // Statements far longer than a part: only the part their header is in
  // holds them; the parts inside them are empty.
  std::string text = "SELECT statement with ID: 1\r\nSELECT\r\n";
  for (int k = 0; k < 20000; ++k) text += "      T1.COLUMN_" + std::to_string(k) + ",\r\n";
  text += "      T1.A\r\n   FROM T1\r\nSELECT statement with ID: 2\r\nSELECT " + std::string(100000, 'B') +
          " FROM T\r\n";
  ScriptedSource source({text}, false);
  TextInput input(source, "UTF-8");
  ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
  const std::vector<std::string> runs = Runs(input, text.size(), 4096);
  std::vector<std::string> full;
  for (const std::string& run : runs) {
    if (!run.empty()) full.push_back(run);
  }
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0] + full[1], text);
  EXPECT_EQ(Statements(full[1]).size(), 1u);
}

// A rule that must see the whole line, as the log's does: a record line
// holding the mark.
bool IsRecord(std::string_view line) { return line.starts_with("REC\t"); }
constexpr RunStartRule kRecordRule{kHeaderMark, IsRecord};

// Texts holding one long line, 4 MiB, wherever it may lie.
std::vector<std::pair<std::string, std::string>> LongLineTexts() {
  const std::size_t n = std::size_t{4} << 20;
  std::string short_lines;
  for (int k = 0; k < 3000; ++k) short_lines += "REC\tSELECT statement with ID: " + std::to_string(k) + "\r\nSELECT A\r\n";
  std::string marks;
  while (marks.size() < n) marks += "REC\tSELECT statement with ID: 1 SELECT A FROM T ";
  return {
      {"one line, no line end", std::string(n, 'x')},
      {"a header, then a long line of text",
       "REC\tSELECT statement with ID: 1\r\nSELECT " + std::string(n, 'A') + " FROM T\r\nREC\tBind\r\n"},
      {"statements, then NUL bytes to the end", short_lines + std::string(n, '\0')},
      {"lines that start nothing, a long one, then statements",
       std::string(30000, '\n') + std::string(n, 'y') + "\r\n" + short_lines},
      {"a long line holding marks all along", marks},
      {"a long header line", "x\r\nREC\tSELECT statement with ID: 1 " + std::string(n, 'z') + "\r\nA\r\n" + short_lines},
  };
}

// A long line is read a few times when a file is read in parts on several
// workers, not once for each part: a part inside it has no line start and
// reads only its own bytes; the part it starts in looks through it once
// without holding it; the run that holds it reads it once more.
TEST(FilePartsTest, ALongLineIsReadAFewTimesNotOnceAPart) {
  constexpr std::size_t kPart = std::size_t{64} << 10;
  for (const auto& [name, text] : LongLineTexts()) {
    for (const RunStartRule* rule : {&kStatementStartRule, &kRecordRule}) {
      const std::string where = name + (rule->accepts ? ", whole lines" : ", marks");
      ScriptedSource source({text}, false);
      TextInput input(source, "UTF-8");
      ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
      std::string joined;
      const PartsReport report = ReadInParts<std::string>(
          input, text.size(), PartsPlan{4, kPart, 2, *rule}, [](std::string_view run, std::uint64_t) { return std::string(run); },
          [](std::uint64_t) {}, [&joined](std::string& run, std::uint64_t) { joined += run; }, [] { return false; });
      EXPECT_EQ(report.workers, 4u) << where;
      EXPECT_TRUE(joined == text) << where;
      EXPECT_LE(source.bytes_read_at(), 3 * text.size()) << where;
    }
  }
}

// A part that hands out no run holds no more than its own bytes and the room
// it looks ahead through, however long the line that runs on past it.
TEST(FilePartsTest, APartWithoutARunHoldsNoLongLine) {
  constexpr std::size_t kPart = std::size_t{64} << 10;
  for (const auto& [name, text] : LongLineTexts()) {
    for (const RunStartRule* rule : {&kStatementStartRule, &kRecordRule}) {
      ScriptedSource source({text}, false);
      TextInput input(source, "UTF-8");
      ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
      for (std::uint64_t from = 0; from < text.size(); from += kPart) {
        TextBlock block;
        const std::string_view run =
            ReadPartRun(input, text.size(), FilePart{from, std::min<std::uint64_t>(text.size(), from + kPart)}, block, *rule);
        if (run.empty()) {
          ASSERT_LE(block.capacity(), kPart + (std::size_t{128} << 10)) << name << ", part at " << from;
        }
      }
    }
  }
}

TEST(FilePartsTest, AFileCutShortEndsWhereItNowEnds) {
  const std::string text = "SELECT statement with ID: 1\r\nSELECT A FROM T\r\nSELECT statement with ID: 2\r\nSEL";
  for (std::uint64_t claimed : {text.size() + 1, text.size() + 100}) {
    ShrunkFile source(text, claimed);
    TextInput input(source, "UTF-8");
    std::string joined;
    for (std::uint64_t part_size : {1, 5, 64}) {
      joined.clear();
      for (const std::string& run : Runs(input, claimed, part_size)) joined += run;
      EXPECT_EQ(joined, text) << "parts of " << part_size;
    }
  }
}

TEST(FilePartsTest, AReadFailureIsThrown) {
  ScriptedSource source({"SELECT statement with ID: 1\r\nSELECT A FROM T\r\n"}, false);
  source.FailReadsReaching(10);
  TextInput input(source, "UTF-8");
  ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
  TextBlock block;
  try {
    ReadPartRun(input, 40, FilePart{0, 20}, block, kStatementStartRule);
    FAIL() << "no failure";
  } catch (const PartReadError& failure) {
    EXPECT_EQ(failure.error, EIO);
  }
}

}  // namespace
}  // namespace sqlglean::io

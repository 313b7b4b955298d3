// Where runs start in a text that arrives in pieces (io/run_start.h): the
// same last run start as a search through the whole text after every piece,
// with the work bounded by a few times the text however long its lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/run_start.h"

namespace sqlglean::io {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;
constexpr std::string_view kMark = "statement with ID";

// A rule that must see the whole line, as the log's does: a record holding
// the mark.
bool IsRecord(std::string_view line) { return line.starts_with("REC\t"); }

constexpr RunStartRule kMarkRule{kMark, nullptr};
constexpr RunStartRule kRecordRule{kMark, IsRecord};

// The start of the last line after the first that holds the mark and that
// the rule takes, by looking at every line; a line the rule must see counts
// once a line end follows it, or at the end.
std::size_t ExpectedLast(std::string_view text, const RunStartRule& rule, bool at_end) {
  std::size_t last = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    const bool ended = end != kNpos || at_end;
    if (end == kNpos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (start > 0 && line.find(rule.mark) != kNpos &&
        (rule.accepts == nullptr || (ended && rule.accepts(line)))) {
      last = start;
    }
    start = end + 1;
  }
  return last;
}

TEST(RunStartSearchTest, FindsTheLastRunStartAsTheWholeTextWould) {
  // Pieces that make line starts, marks and line ends fall everywhere, marks
  // cut in two by where the text has arrived so far included.
  const std::string pieces[] = {"REC\tSELECT statement with ID: 1", "\r\n", "\n", "\r", " A,", "REC\t",
                                "statement with ID", "x statement with ID", "   ", "statement with I", "D"};
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 40)(random);
    for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    for (const RunStartRule* rule : {&kMarkRule, &kRecordRule}) {
      // Arriving a few bytes at a time; now and then the text up to the last
      // run start goes, as a stream hands out a run.
      RunStartSearch search(*rule);
      std::size_t dropped = 0;
      for (std::size_t arrived = 0; arrived < text.size();) {
        arrived = std::min(text.size(), arrived + 1 + random() % 9);
        const std::string_view now = std::string_view(text).substr(dropped, arrived - dropped);
        const std::size_t last = search.Last(now);
        ASSERT_EQ(last, ExpectedLast(now, *rule, false))
            << ::testing::PrintToString(text) << " up to " << arrived << " from " << dropped;
        if (last > 0 && random() % 3 == 0) {
          search.Drop(last);
          dropped += last;
        }
      }
      const std::string_view rest = std::string_view(text).substr(dropped);
      ASSERT_EQ(search.Last(rest, true), ExpectedLast(rest, *rule, true)) << ::testing::PrintToString(text);
      RunStartSearch whole(*rule);
      ASSERT_EQ(whole.Last(text, true), ExpectedLast(text, *rule, true)) << ::testing::PrintToString(text);
    }
  }
}

TEST(RunStartSearchTest, FindLastFindsTheLastPlaceFromAnyPlace) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t size = random() % 90;
    for (std::size_t k = 0; k < size; ++k) text += "ab\xE1"[random() % 3];
    for (std::string_view word : {"a", "ab", "aab", "b\xE1" "a", "\xE1\xE1", "abab"}) {
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        std::size_t expected = std::string_view(text).rfind(word);
        if (expected != kNpos && expected < from) expected = kNpos;
        ASSERT_EQ(FindLast(text, word, from), expected) << text << " / " << word << " from " << from;
      }
    }
  }
}

// Texts holding long lines, 4 MiB in all, arriving 4 KiB at a time: the
// search looks at each byte a few times, not again on each arrival.
TEST(RunStartSearchTest, LooksAtEachByteAFewTimesHoweverLongTheLines) {
  const std::size_t n = std::size_t{4} << 20;
  std::string marks;
  while (marks.size() < n) marks += "REC\tSELECT statement with ID: 1 FROM T ";
  std::string records;
  while (records.size() < n) records += "REC\tBegin: BusComp\r\n";
  std::string headers;
  while (headers.size() < n) headers += "REC\tSELECT statement with ID: 2\r\nSELECT A\r\n";
  const std::pair<std::string, std::string> texts[] = {
      {"one line, no mark", std::string(n, 'x')},
      {"one line holding marks all along", marks},
      {"a header line, then a long line", "REC\tSELECT statement with ID: 1\r\n" + std::string(n, 'A') + "\r\n"},
      {"a long header line", "x\r\nREC\tSELECT statement with ID: 1 " + std::string(n, 'z') + "\r\nA\r\n"},
      {"short records, no run start", records},
      {"short statements", headers},
  };
  constexpr std::size_t kPiece = 4096;
  for (const auto& [name, text] : texts) {
    for (const RunStartRule* rule : {&kMarkRule, &kRecordRule}) {
      RunStartSearch search(*rule);
      for (std::size_t arrived = kPiece; arrived < text.size() + kPiece; arrived += kPiece) {
        search.Last(std::string_view(text).substr(0, arrived));
      }
      EXPECT_LE(search.bytes_examined(), 4 * text.size()) << name << (rule->accepts ? ", whole lines" : ", marks");
    }
  }
}

}  // namespace
}  // namespace sqlglean::io

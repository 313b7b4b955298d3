// Line ends: the search for the first and the counts (io/line_ends.h), and
// the lines cut from a text held whole, from chunks cut anywhere and one step
// at a time (io/line_splitter.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/line_ends.h"
#include "io/line_splitter.h"

namespace sqlglean::io {
namespace {

// One step: the line from the start, whether a line end and a TAB came, and
// where the next line starts; a CR LF is one line end, and a CR that is the
// last byte says that an LF in later bytes belongs to it.
TEST(StepLineTest, TakesOneLineAndItsLineEnd) {
  struct Row {
    std::string text;
    std::size_t line_size;
    std::size_t next;
    bool ended;
    bool tab;
    bool cr_at_end;
  };
  const Row rows[] = {
      {"ab\r\ncd", 2, 4, true, false, false},
      {"ab\ncd", 2, 3, true, false, false},
      {"ab\rcd", 2, 3, true, false, false},
      {"ab\r\r\n", 2, 3, true, false, false},  // a lone CR, then a CR LF
      {"ab\n\r", 2, 3, true, false, false},     // an LF, then a lone CR
      {"a\tb\r", 3, 4, true, true, true},
      {"ab\r\n", 2, 4, true, false, false},     // the LF is there: nothing waits
      {"\r\n", 0, 2, true, false, false},
      {"\n", 0, 1, true, false, false},
      {"ab\n\t", 2, 3, true, false, false},     // a TAB after the line end is the next line's
      {"ab", 2, 2, false, false, false},
      {"\ttail", 5, 5, false, true, false},
      {"", 0, 0, false, false, false},
      {std::string(15, 'x') + "\r\n", 15, 17, true, false, false},  // CR and LF on either side of 16 bytes
      {std::string(31, 'x') + "\t\r", 32, 33, true, true, true},
  };
  for (const Row& row : rows) {
    const char* const begin = row.text.data();
    const LineStep step = StepLine(begin, begin + row.text.size());
    const std::string where = ::testing::PrintToString(row.text);
    EXPECT_EQ(step.line, row.text.substr(0, row.line_size)) << where;
    EXPECT_EQ(step.line.data(), begin) << where;
    EXPECT_EQ(static_cast<std::size_t>(step.next - begin), row.next) << where;
    EXPECT_EQ(step.ended, row.ended) << where;
    EXPECT_EQ(step.tab, row.tab) << where;
    EXPECT_EQ(step.cr_at_end, row.cr_at_end) << where;
  }
}

TEST(LineSplitterTest, EveryCutGivesTheSameLines) {
  const std::string texts[] = {"a\r\nb\nc\rd", "a\r\r\nb\n\n\r\rc\r\n", "\r\n", "\r", "\n\r", "x", "",
                               "one\r\ntwo\r\n\r\nthree\rfour\n"};
  for (const std::string& text : texts) {
    std::vector<std::string> whole;
    {
      LineSplitter splitter;
      auto keep = [&whole](std::string_view line, std::uint64_t number) {
        EXPECT_EQ(number, whole.size() + 1);
        whole.emplace_back(line);
      };
      splitter.Push(text, keep);
      splitter.Finish(keep);
    }
    // Every way to cut the text in two, and byte by byte.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::vector<std::string> lines;
      LineSplitter splitter;
      auto keep = [&lines](std::string_view line, std::uint64_t) { lines.emplace_back(line); };
      splitter.Push(std::string_view(text).substr(0, cut), keep);
      splitter.Push(std::string_view(text).substr(cut), keep);
      splitter.Finish(keep);
      EXPECT_EQ(lines, whole) << "cut at " << cut;
    }
    const bool open_end = !text.empty() && text.back() != '\n' && text.back() != '\r';
    EXPECT_EQ(CountLineEnds(text), whole.size() - (open_end ? 1 : 0)) << text;
    std::vector<std::string> held;
    SplitLines(text, [&held](std::string_view line, std::uint64_t number) {
      EXPECT_EQ(number, held.size() + 1);
      held.emplace_back(line);
    });
    EXPECT_EQ(held, whole);
    std::vector<std::string> bytewise;
    LineSplitter splitter;
    auto keep = [&bytewise](std::string_view line, std::uint64_t) { bytewise.emplace_back(line); };
    for (char c : text) splitter.Push(std::string_view(&c, 1), keep);
    splitter.Finish(keep);
    EXPECT_EQ(bytewise, whole);
  }
  std::vector<std::string> lines;
  LineSplitter splitter;
  auto keep = [&lines](std::string_view line, std::uint64_t) { lines.emplace_back(line); };
  splitter.Push("a\r\r\nb\n\n\r\rc\r\nd", keep);
  splitter.Finish(keep);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "", "", "", "c", "d"}));
}

// Random texts of CR, LF, TAB and letters, some long enough that the byte
// lanes are summed on the way.
std::vector<std::string> ScanTexts() {
  std::vector<std::string> texts;
  std::uint64_t state = 99;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t size = round % 100 == 0 ? 9000 + (state >> 33) % 200 : (state >> 33) % 130;
    // Short lines, and long ones with few TABs.
    const std::string_view bytes =
        round % 2 == 0 ? "\r\n\txxx" : "\r\n\txxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    for (std::size_t k = 0; k < size; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text += bytes[(state >> 40) % bytes.size()];
    }
    texts.push_back(std::move(text));
  }
  texts.push_back(std::string(20000, '\n'));  // every lane counts to the full
  std::string pairs;
  for (int k = 0; k < 9000; ++k) pairs += "\r\n";
  texts.push_back(pairs);
  return texts;
}

// Line ends counted 16 bytes at a time agree with the line splitter, CR LF
// pairs cut by the 16-byte steps included.
TEST(CountLineEndsTest, AgreesWithTheSplitter) {
  for (const std::string& text : ScanTexts()) {
    std::uint64_t lines = 0;
    LineSplitter splitter;
    auto count = [&lines](std::string_view, std::uint64_t) { ++lines; };
    splitter.Push(text, count);
    splitter.Finish(count);
    const bool open_end = !text.empty() && text.back() != '\n' && text.back() != '\r';
    ASSERT_EQ(CountLineEnds(text), lines - (open_end ? 1 : 0)) << ::testing::PrintToString(text);
  }
}

// The end of the first line, and whether a TAB comes before it, from every
// place in the text.
TEST(FindLineEndTest, FindsTheFirstLineEndAndTheTabsBeforeIt) {
  const std::vector<std::string> texts = ScanTexts();
  for (std::size_t t = 0; t < texts.size(); t += 7) {
    const std::string& text = texts[t];
    const char* const end = text.data() + text.size();
    for (std::size_t from = 0; from < std::min<std::size_t>(text.size(), 70); ++from) {
      const std::size_t expected = std::min(text.find_first_of("\r\n", from), text.size());
      const bool expected_tab = text.find('\t', from) < expected;
      bool tab = !expected_tab;
      const char* const found = FindLineEnd(text.data() + from, end, tab);
      ASSERT_EQ(static_cast<std::size_t>(found - text.data()), expected) << "from " << from;
      ASSERT_EQ(tab, expected_tab) << "from " << from;
    }
  }
}

// The last line end at or after a place, and the line starts and complete
// lines found by it, from every place in the text: 16-byte steps that end
// anywhere in it.
TEST(FindLastLineEndTest, FindsTheLastLineEndFromEveryPlace) {
  const std::vector<std::string> texts = ScanTexts();
  for (std::size_t t = 0; t < texts.size(); t += 7) {
    const std::string_view text = texts[t];
    const std::size_t last = text.find_last_of("\r\n");
    ASSERT_EQ(CompleteLinesLength(text), last == std::string_view::npos ? 0 : last + 1);
    for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 70); ++from) {
      const std::size_t expected = last != std::string_view::npos && last >= from ? last : std::string_view::npos;
      ASSERT_EQ(FindLastLineEnd(text, from), expected) << "from " << from << " in " << ::testing::PrintToString(text);
      const std::size_t position = text.size() - from;
      const std::size_t before = position == 0 ? std::string_view::npos : text.find_last_of("\r\n", position - 1);
      ASSERT_EQ(LineStart(text, position), before == std::string_view::npos ? 0 : before + 1) << "at " << position;
    }
  }
}

// Lines counted where every line end must be a CR LF: the count when they
// all are and the text ends with one, else 0; 16-byte steps that cut a CR
// LF included.
TEST(CountCrLfLinesTest, CountsOnlyTextsOfCrLfLines) {
  std::uint64_t state = 7;
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t lines = (state >> 33) % 12;
    const bool spoil = (state >> 50) % 2 == 0;
    for (std::size_t k = 0; k < lines; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text += std::string((state >> 33) % 20, 'x') + "\r\n";
    }
    if (spoil && !text.empty()) {
      // A lone CR or LF somewhere, or the last line end cut.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const std::size_t at = (state >> 33) % text.size();
      text[at] = "\r\nx"[(state >> 45) % 3];
    }
    std::uint64_t expected = 0;
    bool all_crlf = text.size() >= 2 && text.ends_with("\r\n");
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')) all_crlf = false;
      if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) all_crlf = false;
      if (text[k] == '\n') ++expected;
    }
    ASSERT_EQ(CountCrLfLines(text), all_crlf ? expected : 0) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace sqlglean::io

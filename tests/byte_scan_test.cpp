// The block searches must answer exactly as the byte loops they stand in for:
// every start, texts around the block size, matches at the block edges, and
// bytes with the high bit set (which the compares see as negative).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "ssqlutils/byte_scan.h"

namespace sqlglean::ssqlutils {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

std::size_t PlainFindAnyOf(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' || c == '\r' || c == '(' || c == ')' || c == '\'' || c == '"') return i;
  }
  return kNpos;
}

std::string RandomText(std::mt19937& random, std::string_view alphabet, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t k = 0; k < length; ++k) text += alphabet[pick(random)];
  return text;
}

TEST(FindBytesTest, AgreesWithStringViewFindFromEveryStart) {
  std::mt19937 random(1331);
  // Few letters, so that partial matches (first and last byte alike, middle
  // not) are common.
  const std::string_view alphabet = "FROMSELCT \x80\xFF";
  std::uniform_int_distribution<std::size_t> length(0, 70);
  std::uniform_int_distribution<std::size_t> pattern_length(1, 9);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(random, alphabet, length(random));
    std::string pattern = RandomText(random, alphabet, pattern_length(random));
    if (round % 3 == 0 && text.size() >= pattern.size()) {  // one that occurs
      std::uniform_int_distribution<std::size_t> at(0, text.size() - pattern.size());
      pattern = text.substr(at(random), pattern.size());
    }
    const std::string_view view = text;
    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
      ASSERT_EQ(FindBytes(view, pattern, from), view.find(pattern, from))
          << testing::PrintToString(text) << " / " << testing::PrintToString(pattern) << " from " << from;
    }
  }
}

TEST(FindBytesTest, EdgeCases) {
  const std::string block(16, 'x');
  struct Row {
    std::string text;
    std::string pattern;
    std::size_t from;
  };
  const Row rows[] = {
      {block + "FROM", "FROM", 0},             // just past the first block
      {"FROM" + block, "FROM", 1},             // the only match is behind `from`
      {block.substr(0, 15) + "FROM", "FROM", 0},  // straddles the block edge
      {block + block + "FRO", "FROM", 0},      // cut short at the end
      {"FROM", "FROM", 0},
      {"FROM", "FROM", 1},
      {"FR", "FROM", 0},
      {"", "F", 0},
      {"ab", "", 2},
      {"ab", "", 3},
      {block + "FxxM" + block + "FROM", "FROM", 0},  // first and last alike, middle not
  };
  for (const Row& row : rows) {
    const std::string_view text = row.text;
    EXPECT_EQ(FindBytes(text, row.pattern, row.from), text.find(row.pattern, row.from))
        << row.text << " / " << row.pattern << " from " << row.from;
  }
}

TEST(FindAnyOfTest, AgreesWithTheByteLoopFromEveryStart) {
  std::mt19937 random(1332);
  const std::string_view alphabet = "AB_.,\r\n()'\" \x80\xAC\xA2";  // 0xAC, 0xA2: ',' and '"' + 128
  std::uniform_int_distribution<std::size_t> length(0, 70);
  std::uniform_int_distribution<int> sparse(0, 3);
  for (int round = 0; round < 3000; ++round) {
    // Every fourth text holds stops only now and then, so that whole blocks
    // are passed over.
    const std::string text = sparse(random) == 0 ? RandomText(random, alphabet, length(random))
                                                 : RandomText(random, "ABCDEFGH_.\x80", length(random)) +
                                                       RandomText(random, alphabet, 2);
    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
      ASSERT_EQ((FindAnyOf<',', '\r', '(', ')', '\'', '"'>(text, from)), PlainFindAnyOf(text, from))
          << testing::PrintToString(text) << " from " << from;
    }
  }
}

}  // namespace
}  // namespace sqlglean::ssqlutils

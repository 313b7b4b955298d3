// The ASCII fast order compares columns through the weight table without
// building keys: it must give, bit for bit, what comparing their ASCII fast
// keys gives (those keys are held to ICU in locale_collation_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_columns_posix.h"
#include "platform/ascii_keys_posix.h"
#include "platform/ascii_order_posix.h"
#include "platform/column_keys_posix.h"
#include "platform/key_sort_posix.h"

namespace sqlglean::platform {
namespace {

// Bytes on both sides of every border the classes have: the controls the
// order keeps (TAB to CR) and those it passes over, the apostrophe, the
// hyphen, DEL and the bytes above 127.
const std::string kBorderBytes = {'\0', '\x01', '\x08', '\t', '\n', '\r', '\x0e', '\x1f', ' ',
                                  '\'', '-',    '&',    '(',  'A',  'z',  '~',    '\x7f', '\x80',
                                  '\xA7', '\xAD', '\xFF'};

AsciiColumnClass ByteByByte(std::string_view text) {
  AsciiColumnClass result{false, false};
  for (char c : text) {
    const std::uint8_t w = kAsciiWeights[static_cast<unsigned char>(c)];
    result.not_ascii |= w == kNotAscii;
    result.passed_over |= w == 0;
  }
  return result;
}

TEST(AsciiColumnClassTest, AgreesWithTheByteLoopAtEveryLength) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<std::size_t> pick(0, kBorderBytes.size() - 1);
  std::uniform_int_distribution<int> letter('A', 'Z');
  for (std::size_t length = 0; length <= 48; ++length) {
    for (int round = 0; round < 400; ++round) {
      // Mostly letters, and one or two border bytes anywhere, so that each
      // place of each block is tried alone.
      std::string text(length, 'A');
      for (char& c : text) c = static_cast<char>(letter(random));
      if (length > 0) {
        std::uniform_int_distribution<std::size_t> at(0, length - 1);
        for (int k = round % 3; k > 0; --k) text[at(random)] = kBorderBytes[pick(random)];
      }
      const AsciiColumnClass fast = ClassifyAsciiColumn(text);
      const AsciiColumnClass plain = ByteByByte(text);
      ASSERT_EQ(fast.not_ascii, plain.not_ascii) << testing::PrintToString(text);
      if (!plain.not_ascii) {
        ASSERT_EQ(fast.passed_over, plain.passed_over) << testing::PrintToString(text);
      }
    }
  }
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Columns as the log has them and as a fault would show: long shared
// prefixes (the twelve weights the sort keeps are passed in both
// directions), the same column in other letter cases, passed-over
// characters before, inside and after the shared part, and prefixes of each
// other.
std::vector<std::string> RandomBatch(std::mt19937& random) {
  const std::string prefixes[] = {"",          "T1.",           "t1.",          "T1.X_ATTRIB_",
                                  "T1.X_ATTR-", "T1.X_ATTRIB_0", "T1.X'ATTRIB_", "t1.x_attrib_"};
  const std::string alphabet = "aAbBzZ09_. -'\t\r\x01\x7f,()";
  std::uniform_int_distribution<std::size_t> pick_prefix(0, std::size(prefixes) - 1);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 5);
  std::uniform_int_distribution<int> count(1, 40);
  std::vector<std::string> batch;
  for (int k = count(random); k > 0; --k) {
    if (!batch.empty() && length(random) == 0) {
      // An earlier column again, its letter case changed.
      std::string again = batch[static_cast<std::size_t>(length(random)) % batch.size()];
      for (char& c : again) {
        if (c >= 'a' && c <= 'z') {
          c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
          c = static_cast<char>(c - 'A' + 'a');
        }
      }
      batch.push_back(again);
      continue;
    }
    std::string column = prefixes[pick_prefix(random)];
    for (int n = length(random); n > 0; --n) column += alphabet[pick(random)];
    // Now and then a long tail of letters, whose one odd byte lies deep in
    // a stretch compared eight bytes at a time.
    if (length(random) == 0) {
      std::string tail(static_cast<std::size_t>(8 + 5 * length(random)), 'Q');
      tail[static_cast<std::size_t>(length(random)) * tail.size() / 6] = alphabet[pick(random)];
      column += tail;
    }
    batch.push_back(column);
  }
  return batch;
}

TEST(AsciiColumnOrderTest, AgreesWithTheAsciiKeysOnEveryPairAndOrder) {
  std::mt19937 random(1331);
  for (int round = 0; round < 3000; ++round) {
    const std::vector<std::string> batch = RandomBatch(random);
    const std::vector<std::string_view> columns(batch.begin(), batch.end());
    ColumnKeys keys;
    ASSERT_TRUE(BuildAsciiKeys(columns, keys));
    AsciiColumnOrder order;
    ASSERT_TRUE(order.Prepare(columns));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      for (std::size_t j = 0; j < columns.size(); ++j) {
        ASSERT_EQ(order.Compare(i, j), Sign(keys.Compare(i, j)))
            << testing::PrintToString(batch[i]) << " / " << testing::PrintToString(batch[j]);
      }
    }
    ASSERT_EQ(order.StableOrder(), StableOrderOfKeys(keys)) << "round " << round;
  }
}

// Many columns with one long beginning: the ties run several heads deep,
// through passed-over characters (which shift part 1 against the text),
// letter case and repeats, in runs longer than one compared at once.
TEST(AsciiColumnOrderTest, LongCommonBeginningsAgreeWithTheAsciiKeys) {
  std::mt19937 random(1334);
  const std::string stems[] = {"T1.X_VERY_LONG_COMMON_BEGINNING_OF_A_NAME_", "T1.X_VERY_LONG_COMMON-BEGINNING_OF_A_NAME_",
                               "t1.x_very_long_common_beginning_of_a_name_", "T1.X_VERY_LONG_COMMON_BEGINNING_"};
  const std::string endings = "AbZ09_-'";
  std::uniform_int_distribution<std::size_t> pick_stem(0, std::size(stems) - 1);
  std::uniform_int_distribution<std::size_t> pick(0, endings.size() - 1);
  std::uniform_int_distribution<int> length(0, 3);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> batch;
    for (int k = 0; k < 120; ++k) {
      std::string column = stems[pick_stem(random)];
      for (int n = length(random); n > 0; --n) column += endings[pick(random)];
      batch.push_back(column);
    }
    const std::vector<std::string_view> columns(batch.begin(), batch.end());
    ColumnKeys keys;
    ASSERT_TRUE(BuildAsciiKeys(columns, keys));
    AsciiColumnOrder order;
    ASSERT_TRUE(order.Prepare(columns));
    // The reference sorts by the keys alone, with no head in between.
    std::vector<std::size_t> expected(columns.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&keys](std::size_t i, std::size_t j) { return keys.Compare(i, j) < 0; });
    std::vector<std::size_t> distinct;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (k > 0 && keys.Compare(expected[k - 1], expected[k]) == 0) continue;
      distinct.push_back(expected[k]);
    }
    ASSERT_EQ(order.StableOrder(), expected) << "round " << round;
    ASSERT_EQ(order.StableOrder(Repeats::kDrop), distinct) << "round " << round;
  }
}

TEST(AsciiColumnOrderTest, BatchWithAByteAbove127IsRefused) {
  const std::string_view columns[] = {"T1.A", "T1.\xC3\xA9", "T1.B"};
  AsciiColumnOrder order;
  EXPECT_FALSE(order.Prepare(columns));
}

}  // namespace
}  // namespace sqlglean::platform

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/collation.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean {
namespace {

using platform::ColumnOrder;
using platform::CompareColumns;

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The printable ASCII order of CompareStringA under an English locale, as
// the Windows build shows it, stated by classes: the blanks (space, TAB, LF,
// VT, FF, CR), then punctuation, then the symbols + < = >, then digits, then
// letters without regard to case; within a class, in code order.
int WindowsClass(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b == ' ') return 0;
  if (b >= '\t' && b <= '\r') return 1;
  if (b == '+' || b == '<' || b == '=' || b == '>') return 3;
  if (std::ispunct(b) && b != '-' && b != '\'') return 2;  // hyphen and apostrophe are passed over
  if (std::isdigit(b)) return 4;
  if (std::isalpha(b)) return 5;
  return -1;
}

TEST(ColumnOrderTest, SingleCharactersFollowTheWindowsOrder) {
  std::vector<char> ordered;
  for (int c = 1; c < 128; ++c) {
    if (WindowsClass(static_cast<char>(c)) >= 0) ordered.push_back(static_cast<char>(c));
  }
  for (char a : ordered) {
    for (char b : ordered) {
      const int ca = WindowsClass(a);
      const int cb = WindowsClass(b);
      const int la = std::tolower(static_cast<unsigned char>(a));
      const int lb = std::tolower(static_cast<unsigned char>(b));
      const int expected = ca != cb ? Sign(ca - cb) : Sign(la - lb);
      EXPECT_EQ(Sign(CompareColumns(std::string(1, a), std::string(1, b))), expected)
          << int(a) << " against " << int(b);
    }
  }
}

TEST(ColumnOrderTest, PairsOfTexts) {
  struct Row {
    const char* a;
    const char* b;
    int expected;
  };
  const Row rows[] = {
      {"coop", "co'op", -1},    // passed-over characters decide last
      {"co'op", "co-op", -1},
      {"coop", "co-op", -1},
      {"T1.X1", "T1.X-1", -1},
      {"co-op", "cop", -1},     // ... and only between otherwise equal texts
      {"T1.NAME", "T1.NAMES", -1},  // a prefix comes first
      {"a", "A", 0},            // letter case alone: the same column
      {"T1.Row_Id", "t1.ROW_ID", 0},
      {"a", "B", -1},
      {"A", "b", -1},
      {"Z", "a1", 1},
      {"T1.NAME ", "T1.NAME", 1},  // a trailing space makes another column
      {"A_B", "AB", -1},        // '_' is punctuation, before letters
      {"A1", "AA", -1},         // digits before letters
      {"A\x01", "A", 1},        // controls are passed over, then decide
      {"\xC3\xA9", "\xC3\x89", 0},  // under UTF-8: e-acute in both cases
      {"e", "\xC3\xA9", -1},
      {"\xC3\xA9", "f", -1},
      {"\xFF", "\xFE", 1},      // bytes that do not decode stay apart
      {"\xFF", "\xFF", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Sign(CompareColumns(row.a, row.b)), row.expected) << row.a << " / " << row.b;
    EXPECT_EQ(Sign(CompareColumns(row.b, row.a)), -row.expected) << row.b << " / " << row.a;
  }
}

// The ASCII fast path and the ICU path must agree on every ASCII pair: a
// batch with one non-ASCII text takes the ICU path for all its texts.
TEST(ColumnOrderTest, AsciiFastPathAgreesWithIcu) {
  std::mt19937 random(20261214);
  const std::string alphabet = "aAbBzZ09 \t\r-'_.,()#$+<=>~\x01\x7f";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 6);
  for (int round = 0; round < 3000; ++round) {
    std::string a;
    std::string b;
    for (int k = length(random); k > 0; --k) a += alphabet[pick(random)];
    for (int k = length(random); k > 0; --k) b += alphabet[pick(random)];
    const std::string_view ascii[] = {a, b};
    const std::string_view mixed[] = {a, b, "\xC3\xA9"};
    EXPECT_EQ(Sign(ColumnOrder(ascii).Compare(0, 1)), Sign(ColumnOrder(mixed).Compare(0, 1)))
        << '"' << a << "\" / \"" << b << '"';
  }
}

// Reference: the set as items are added one at a time, placed by bisection,
// a repeat dropped so the first-collected form stays.
std::vector<std::string> InsertOneByOne(const std::vector<std::string>& items) {
  std::vector<std::string> set;
  for (const std::string& item : items) {
    int lo = 0;
    int hi = static_cast<int>(set.size()) - 1;
    bool found = false;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      const int c = CompareColumns(set[mid], item);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) {
          found = true;
          lo = mid;
        }
      }
    }
    if (!found) set.insert(set.begin() + lo, item);
  }
  return set;
}

TEST(ColumnSetTest, MatchesInsertingOneItemAtATime) {
  std::mt19937 random(7);
  const char* pool[] = {"T1.ROW_ID", "t1.row_id", "T1.Row_Id", "T1.NAME", "t1.name", "co-op",
                        "coop", "CO'OP", "A", "a", "B", "\xC3\xA9", "\xC3\x89", "Z9", "z9 "};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> items;
    for (int k = 0; k < 12; ++k) items.push_back(pool[pick(random)]);
    ssqlutils::ColumnSet set;
    for (const std::string& item : items) set.Add(item);
    const std::vector<std::string_view> members = set.Members();
    const std::vector<std::string> expected = InsertOneByOne(items);
    ASSERT_EQ(std::vector<std::string>(members.begin(), members.end()), expected);
  }
}

}  // namespace
}  // namespace sqlglean

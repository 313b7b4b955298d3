#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ssqlutils/ssqlutils.h"
#include "tests/reformat_check.h"
#include "tests/statement_cases.h"

namespace sqlglean::ssqlutils {
namespace {

using sqlglean_cases::StatementCase;

std::string CaseName(const testing::TestParamInfo<StatementCase>& info) { return info.param.name; }

class StatementTest : public testing::TestWithParam<StatementCase> {};

TEST_P(StatementTest, FormatsAsExpected) {
  EXPECT_EQ(FormatStatementText(GetParam().input), GetParam().expected);
}

// Tidied statements stay tidy: formatting the result again changes nothing
// but the final line break or a blank in front of FROM. (Rows whose result
// still holds the header mark would lose it again, and are left out.)
TEST_P(StatementTest, FormattingTheResultAgainKeepsIt) {
  const std::string once = GetParam().expected;
  if (once.find("statement with ID") != std::string::npos) GTEST_SKIP() << "holds the header mark";
  const std::string again = FormatStatementText(once);
  EXPECT_TRUE(sqlglean_cases::SameUpToReformatting(again, once)) << "once:\n" << once << "\nagain:\n" << again;
}

INSTANTIATE_TEST_SUITE_P(MultiLine, StatementTest, testing::ValuesIn(sqlglean_cases::kMultiLineCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(SingleLine, StatementTest, testing::ValuesIn(sqlglean_cases::kSingleLineCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(AsCopied, StatementTest, testing::ValuesIn(sqlglean_cases::kAsCopiedCases), CaseName);

std::string Reflow(std::string_view statement) {
  return ReflowSingleLineSelect(statement, FindSelectList(statement));
}

TEST(ReflowSingleLineSelectTest, TextWithoutFromComesBackUnchanged) {
  EXPECT_EQ(Reflow("SELECT A, B"), "SELECT A, B");
}

TEST(ReflowSingleLineSelectTest, ItemStoppedAtCarriageReturnIsFollowedByTheNext) {
  // The formatter never hands over a CR, but the reflow still loses nothing.
  EXPECT_EQ(Reflow("SELECT B\rA FROM T"), "SELECT\r\n\tA,\r\n\tB\r\n   FROM T");
}

TEST(FindFromKeywordTest, OnlyWholeWordsCount) {
  struct Row {
    const char* text;
    std::size_t expected;
  };
  const Row rows[] = {
      {"FROM", 0},           {"A FROM B", 2},        {"XFROM FROM", 6},     {"FROMX FROM", 6},
      {"_FROM FROM", 6},     {"FROM_ FROM", 6},      {"9FROM FROM", 6},     {"\xC3" "FROM FROM", 6},
      {"(FROM)", 1},         {"\nFROM\n", 1},        {"from", kNotFound},   {"FRO M", kNotFound},
      {"", kNotFound},
  };
  for (const Row& row : rows) EXPECT_EQ(FindFromKeyword(row.text), row.expected) << row.text;
}

TEST(GatherItemTest, StopsAndDepthRules) {
  struct Row {
    const char* text;
    std::size_t start;
    const char* item;
    bool at_comma;
  };
  const Row rows[] = {
      {"A, B", 0, "A", true},
      {"A\r\nB", 0, "A", false},
      {"F(A, B\r\n C), D", 0, "F(A, B\r\n C)", true},
      {"F(A, B", 0, "F(A, B", false},       // unclosed: the rest of the text
      {"A), B", 0, "A)", true},             // a stray ')' keeps the depth at 0
      {"A)(B, C), D", 0, "A)(B, C)", true},
      {"ABC", 0, "ABC", false},             // the last character is taken
      {", A", 0, "", true},
      {"X\fY, Z", 0, "X\fY", true},         // FF does not end an item
      {"A, B", 3, "B", false},
  };
  for (const Row& row : rows) {
    const GatheredItem gathered = GatherItem(row.text, row.start);
    EXPECT_EQ(gathered.item, row.item) << row.text;
    EXPECT_EQ(gathered.at_comma, row.at_comma) << row.text;
  }
}

TEST(GatherItemTest, LongItemsAreGatheredWhole) {
  const std::string long_name = "T1." + std::string(40000, 'X');
  const std::string statement = "SELECT\r\n      " + long_name + ",\r\n      A\r\n   FROM T\r\n";
  EXPECT_EQ(FormatStatementText(statement), "SELECT\r\n\tA,\r\n\t" + long_name + "\r\n   FROM T");
}

TEST(HeaderLineTest, StatementStartRules) {
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"SELECT statement with ID: 1\r\nSELECT A", "SELECT A"},
      {"SELECT/UPDATE statement with ID: 1\r\nUPDATE T", "UPDATE T"},
      {"INSERT/UPDATE statement with ID: 1\r\nDELETE FROM T", "DELETE FROM T"},
      {"INSERT/UPDATE statement with ID: 1", " statement with ID: 1"},
      {"X statement with ID", "ement with ID"},  // no '/' after the six: they go
      {"no header here", "no header here"},
  };
  for (const Row& row : rows) EXPECT_EQ(DropHeaderLine(row.text), row.expected) << row.text;
}

TEST(HasSubSelectTest, NeedsCapitalsAndASpace) {
  EXPECT_TRUE(HasSubSelect("(SELECT MIN(A) X"));
  EXPECT_FALSE(HasSubSelect("(select MIN(A) X"));
  EXPECT_FALSE(HasSubSelect("(SELECT\r\nMIN(A) X"));
}

// Every non-blank byte of a statement without repeats survives, in some
// line, whatever its layout: the formatter never loses a character.
TEST(LosslessTest, NonBlankBytesAreKept) {
  const char* inputs[] = {
      "SELECT\r\n  A,B,\r\n  C ,  D\r\n  ,E\r\n FROM T\r\n WHERE X = 1",
      "SELECT A,B , C,(D, E),F FROM T",
      "SELECT /*+ X */ A, B\r\n FROM T",
      "SELECT\r\n  A), (B, C\r\n FROM T",
  };
  for (const char* input : inputs) {
    std::string before;
    std::string after;
    for (char c : std::string(input)) {
      if (!IsBlank(c) && c != ',') before += c;
    }
    for (char c : FormatStatementText(input)) {
      if (!IsBlank(c) && c != ',') after += c;
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << input;
  }
}

}  // namespace
}  // namespace sqlglean::ssqlutils

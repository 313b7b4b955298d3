// FormatSiebSQL through the shared library: its buffer contract and the
// shared statement cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "siebtidy/siebtidy.h"
#include "siebtidy/siebtidy.hpp"
#include "tests/statement_cases.h"

namespace {

using siebtidy_cases::StatementCase;

std::string Format(const std::string& input) {
  // Both buffers hold `size` bytes: the NUL of the contract goes at the end of src.
  std::vector<char> dest(input.size() * 4 + 64, '#');
  std::vector<char> src(dest.size(), '\0');
  std::copy(input.begin(), input.end(), src.begin());
  const int32_t flag = FormatSiebSQL(src.data(), dest.data(), static_cast<int32_t>(dest.size()));
  EXPECT_EQ(flag, 0) << input;
  return dest.data();
}

class FormatSiebSqlCaseTest : public testing::TestWithParam<StatementCase> {};

TEST_P(FormatSiebSqlCaseTest, MatchesTheCase) {
  EXPECT_EQ(Format(GetParam().input), GetParam().expected);
  EXPECT_EQ(siebtidy::FormatStatement(GetParam().input), GetParam().expected);
}

std::string CaseName(const testing::TestParamInfo<StatementCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(MultiLine, FormatSiebSqlCaseTest,
                         testing::ValuesIn(siebtidy_cases::kMultiLineCases), CaseName);
INSTANTIATE_TEST_SUITE_P(SingleLine, FormatSiebSqlCaseTest,
                         testing::ValuesIn(siebtidy_cases::kSingleLineCases), CaseName);

TEST(FormatSiebSqlBufferTest, Contract) {
  for (const siebtidy_cases::BufferCase& row : siebtidy_cases::kBufferCases) {
    std::string src(row.src, row.length);
    std::string dest(src.size(), '#');
    EXPECT_EQ(FormatSiebSQL(src.data(), dest.data(), row.size), row.result) << row.name;
    EXPECT_EQ(src, std::string(row.src_after, row.length)) << row.name;
    EXPECT_EQ(dest, std::string(row.dest_after, row.length)) << row.name;
  }
}

TEST(FormatSiebSqlBufferTest, OutsideTheContractNothingIsTouched) {
  char src[] = "SELECT A FROM T";
  char dest[] = "unchanged";
  for (int32_t size : {0, -1, -2147483647 - 1}) {
    EXPECT_EQ(FormatSiebSQL(src, dest, size), -1);
  }
  EXPECT_EQ(FormatSiebSQL(nullptr, dest, 8), -1);
  EXPECT_EQ(FormatSiebSQL(src, nullptr, 8), -1);
  EXPECT_STREQ(src, "SELECT A FROM T");
  EXPECT_STREQ(dest, "unchanged");
}

// A result longer than the buffer is cut, and the cut is reported.
TEST(FormatSiebSqlBufferTest, CutOutputIsReported) {
  const std::string input = "SELECT B, A FROM T";  // 18 characters
  const std::string formatted = siebtidy::FormatStatement(input);
  ASSERT_GT(formatted.size(), input.size() + 1);
  const int32_t size = static_cast<int32_t>(input.size()) + 2;
  std::string src = input + '\0' + '\0';
  std::string dest(64, '#');
  EXPECT_EQ(FormatSiebSQL(src.data(), dest.data(), size), -1);
  EXPECT_EQ(dest.substr(0, size - 1), formatted.substr(0, size - 1));
  EXPECT_EQ(dest[size - 1], '\0');
  EXPECT_EQ(dest[size], '#');
}

TEST(FormatSiebSqlBufferTest, OutputOfExactlySizeMinusOneFitsWhole) {
  const std::string input = "SELECT B, A FROM T";
  const std::string formatted = siebtidy::FormatStatement(input);
  const int32_t size = static_cast<int32_t>(formatted.size()) + 1;
  std::string src = input + std::string(size - input.size(), '\0');
  std::string dest(size + 1, '#');
  EXPECT_EQ(FormatSiebSQL(src.data(), dest.data(), size), 0);
  EXPECT_EQ(dest.substr(0, size), formatted + '\0');
  EXPECT_EQ(dest[size], '#');
}

TEST(FormatSiebSqlBufferTest, SameBufferIsFormattedInPlace) {
  char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', '\0', '?'};
  EXPECT_EQ(FormatSiebSQL(buffer, buffer, 8), 0);
  EXPECT_EQ(std::string(buffer, 8), std::string("abcdef\0\0", 8));

  char statement[64] = "SELECT B, A FROM T";
  EXPECT_EQ(FormatSiebSQL(statement, statement, sizeof statement), 0);
  EXPECT_STREQ(statement, "SELECT\r\n\tA,\r\n\tB\r\n   FROM T");
}

TEST(FormatSiebSqlBufferTest, OverlappingBuffers) {
  char buffer[80] = "SELECT B, A FROM T";
  // dest starts inside src: the whole text is taken before dest is written.
  EXPECT_EQ(FormatSiebSQL(buffer, buffer + 3, 60), 0);
  EXPECT_STREQ(buffer + 3, "SELECT\r\n\tA,\r\n\tB\r\n   FROM T");
}

}  // namespace

// FormatSiebSQL through the shared library, and the C++ FormatStatement and
// AppendFormattedStatement beside it: the shared statement cases (its buffer
// contract is buffer_contract_test.cpp's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"
#include "tests/statement_cases.h"

namespace {

using sqlglean_cases::StatementCase;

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
  EXPECT_EQ(sqlglean::FormatStatement(GetParam().input), GetParam().expected);
  // Appended behind what the buffer holds already, which stays as it was.
  std::string out = "-- before\r\n";
  sqlglean::AppendFormattedStatement(GetParam().input, out);
  EXPECT_EQ(out, "-- before\r\n" + std::string(GetParam().expected));
}

// With dest apart from src the tidied text is written straight into dest;
// with one buffer for both it is built aside first. At every size, cut or
// not, both give the same bytes, the same flag and the same untouched rest.
TEST_P(FormatSiebSqlCaseTest, SeparateAndSharedBuffersAgreeAtEverySize) {
  const std::string input = GetParam().input;
  const std::size_t most = std::max(input.size(), std::strlen(GetParam().expected)) + 2;
  for (std::size_t size = 1; size <= most; ++size) {
    std::vector<char> src(size, '\0');
    std::copy_n(input.begin(), std::min(input.size(), size), src.begin());
    std::vector<char> dest(size, '#');
    std::vector<char> shared = src;
    const auto length = static_cast<int32_t>(size);
    const int32_t apart = FormatSiebSQL(src.data(), dest.data(), length);
    const int32_t together = FormatSiebSQL(shared.data(), shared.data(), length);
    ASSERT_EQ(apart, together) << "size " << size;
    const std::size_t written = std::strlen(dest.data());
    ASSERT_EQ(std::string(dest.data(), written), std::string(shared.data(), std::strlen(shared.data())))
        << "size " << size;
    // What follows the NUL keeps its value in a separate dest.
    ASSERT_TRUE(std::all_of(dest.begin() + static_cast<std::ptrdiff_t>(written) + 1, dest.end(),
                            [](char c) { return c == '#'; }))
        << "size " << size;
  }
}

std::string CaseName(const testing::TestParamInfo<StatementCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(MultiLine, FormatSiebSqlCaseTest,
                         testing::ValuesIn(sqlglean_cases::kMultiLineCases), CaseName);
INSTANTIATE_TEST_SUITE_P(SingleLine, FormatSiebSqlCaseTest,
                         testing::ValuesIn(sqlglean_cases::kSingleLineCases), CaseName);
INSTANTIATE_TEST_SUITE_P(AsCopied, FormatSiebSqlCaseTest,
                         testing::ValuesIn(sqlglean_cases::kAsCopiedCases), CaseName);

}  // namespace

// FormatSiebSQL through the shared library: the shared statement cases (its
// buffer contract is buffer_contract_test.cpp's).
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

}  // namespace

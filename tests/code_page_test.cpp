// The search's double-byte rule, run on POSIX too: a Shift-JIS-like
// lead-byte table loaded through the code page's test seam. Without a table
// the rule never runs here (POSIX has no double-byte ANSI code page), so
// only these rows would notice it going wrong.
#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "ssqlutils/ssqlutils.h"
#include "tests/case_printers.h"
#include "tests/code_page_cases.h"

namespace sqlglean {
namespace {

using sqlglean_cases::LeadByteSearchCase;
using sqlglean_cases::LeadByteStatementCase;
using sqlglean_cases::NamedCaseName;

// The table for the test's length; the system's afterwards.
template <typename Row>
class LeadByteTest : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    platform::LoadLeadBytesForTesting(sqlglean_cases::ShiftJisLeadBytes());
  }
  void TearDown() override { platform::LoadCodePage(); }
};

using LeadByteSearchTest = LeadByteTest<LeadByteSearchCase>;

TEST_P(LeadByteSearchTest, NoMatchBeginsOnATrailByte) {
  const LeadByteSearchCase& row = GetParam();
  const std::size_t found = ssqlutils::Search(row.text, row.pattern, row.from);
  const long found_at = found == ssqlutils::kNotFound ? sqlglean_cases::kNoMatch : static_cast<long>(found);
  EXPECT_EQ(found_at, row.found);
}

INSTANTIATE_TEST_SUITE_P(ShiftJis, LeadByteSearchTest,
                         testing::ValuesIn(sqlglean_cases::kLeadByteSearchCases),
                         NamedCaseName<LeadByteSearchCase>);

using LeadByteStatementTest = LeadByteTest<LeadByteStatementCase>;

TEST_P(LeadByteStatementTest, FormattedUnderTheTable) {
  const LeadByteStatementCase& row = GetParam();
  EXPECT_EQ(ssqlutils::FormatStatementText(row.input), row.expected);
}

INSTANTIATE_TEST_SUITE_P(ShiftJis, LeadByteStatementTest,
                         testing::ValuesIn(sqlglean_cases::kLeadByteStatementCases),
                         NamedCaseName<LeadByteStatementCase>);

// The system's table on POSIX has no lead bytes: every match counts.
TEST(CodePageTest, PosixSearchIsByteForByte) {
  platform::LoadCodePage();
  EXPECT_FALSE(platform::HasLeadBytes());
  EXPECT_EQ(ssqlutils::Search("\x82" "FROM", "FROM"), 1u);
}

}  // namespace
}  // namespace sqlglean

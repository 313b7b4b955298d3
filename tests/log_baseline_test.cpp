/*
 * Tests how two sets of statement groups, a baseline and a later run, are compared and written
 * out. A parameterised suite passes before and after sets to CompareWithBaseline and checks every
 * row in order: its key, its status, its added cost, and which sides are present. The ranking it
 * proves puts the largest added cost first, then the larger after cost, then the key. The other
 * tests check when a row gets a ratio, which set's text a row shows, and the one JSON line
 * AppendBaselineJson writes per row.
 */
#include "logprint/log_baseline.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sqlglean::logprint {
namespace {

// Costs are nanoseconds, so a group's total of 2 * kSecond is two seconds, and the JSON writes it
// as 2.0.
constexpr std::int64_t kSecond = 1'000'000'000;

// The group's text is its key, so the JSON "group" and "sql" fields match unless a test builds the
// group itself, as the text test does.
BaselineGroup Group(std::string_view key, std::uint64_t count, std::int64_t total, std::int64_t p95 = 0) {
  return {key, key, {count, total, p95}};
}

// One row as it should come back: added is the after total minus the before total, with a missing
// side counted as zero.
struct Expected {
  std::string key;
  BaselineStatus status;
  std::int64_t added;
};

// The name becomes the test's suffix through the lambda at the end of the instantiation.
struct CompareCase {
  const char* name;
  std::vector<BaselineGroup> before;
  std::vector<BaselineGroup> after;
  std::vector<Expected> rows;
};

class CompareWithBaselineTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareWithBaselineTest, RanksEveryGroupByAddedCost) {
  const CompareCase& c = GetParam();
  // Rows are checked by position, so the order of c.rows is the ranking CompareWithBaseline must
  // produce.
  const std::vector<BaselineRow> rows = CompareWithBaseline(c.before, c.after);
  ASSERT_EQ(rows.size(), c.rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rows[k].key, c.rows[k].key);
    EXPECT_EQ(rows[k].status, c.rows[k].status);
    EXPECT_EQ(rows[k].added_nanoseconds, c.rows[k].added);
    // Only a new group lacks a before side, and only a gone group lacks an after side.
    EXPECT_EQ(rows[k].before.has_value(), c.rows[k].status != BaselineStatus::kNew);
    EXPECT_EQ(rows[k].after.has_value(), c.rows[k].status != BaselineStatus::kGone);
  }
}

// Worked ranking for slower_new_and_gone: A adds 7 - 2 = 5 s, NEW adds 1 s, GONE adds 0 - 3 = -3
// s, so the rows fall in that order. In ties all three add 1 s; B costs 2 s afterwards and leads,
// then A comes before C by key. In saturated the additions stay INT64_MAX and -INT64_MAX without
// wrapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareWithBaselineTest,
    ::testing::Values(
        CompareCase{"empty", {}, {}, {}},
        CompareCase{"slower_new_and_gone",
                    {Group("A", 2, 2 * kSecond), Group("GONE", 1, 3 * kSecond)},
                    {Group("A", 4, 7 * kSecond), Group("NEW", 1, kSecond)},
                    {{"A", BaselineStatus::kBoth, 5 * kSecond},
                     {"NEW", BaselineStatus::kNew, kSecond},
                     {"GONE", BaselineStatus::kGone, -3 * kSecond}}},
        // A group that got cheaper ranks below one that did not change.
        CompareCase{"cheaper_below_unchanged",
                    {Group("CHEAPER", 5, 9 * kSecond), Group("SAME", 1, kSecond)},
                    {Group("CHEAPER", 5, 4 * kSecond), Group("SAME", 1, kSecond)},
                    {{"SAME", BaselineStatus::kBoth, 0}, {"CHEAPER", BaselineStatus::kBoth, -5 * kSecond}}},
        // Equal additions: the costlier after the change first, then by key.
        CompareCase{"ties",
                    {Group("B", 1, kSecond), Group("C", 1, 0)},
                    {Group("B", 1, 2 * kSecond), Group("C", 1, kSecond), Group("A", 1, kSecond)},
                    {{"B", BaselineStatus::kBoth, kSecond},
                     {"A", BaselineStatus::kNew, kSecond},
                     {"C", BaselineStatus::kBoth, kSecond}}},
        // Keys are compared exactly: letter case makes another group.
        CompareCase{"keys_exact",
                    {Group("select 1", 1, kSecond)},
                    {Group("SELECT 1", 1, kSecond)},
                    {{"SELECT 1", BaselineStatus::kNew, kSecond}, {"select 1", BaselineStatus::kGone, -kSecond}}},
        // A key met twice in one set is one group: its first figures hold.
        CompareCase{"key_twice",
                    {Group("A", 1, kSecond), Group("A", 9, 9 * kSecond)},
                    {Group("A", 2, 3 * kSecond), Group("A", 9, 9 * kSecond)},
                    {{"A", BaselineStatus::kBoth, 2 * kSecond}}},
        // The largest costs do not wrap.
        CompareCase{"saturated",
                    {Group("OLD", 1, INT64_MAX)},
                    {Group("NEW", 1, INT64_MAX)},
                    {{"NEW", BaselineStatus::kNew, INT64_MAX}, {"OLD", BaselineStatus::kGone, -INT64_MAX}}}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

// The ratio is the after total over the before total. TWICE gives 4 / 2 = 2.0. FREE's before total
// of 0 gives no ratio, and NEW and GONE lack a side.
TEST(CompareWithBaselineTest, RatioOnlyWhereBothSidesHaveACost) {
  const std::vector<BaselineRow> rows = CompareWithBaseline(
      {Group("TWICE", 1, 2 * kSecond), Group("FREE", 1, 0), Group("GONE", 1, kSecond)},
      {Group("TWICE", 2, 4 * kSecond), Group("FREE", 1, kSecond), Group("NEW", 1, kSecond)});
  for (const BaselineRow& row : rows) {
    SCOPED_TRACE(row.key);
    if (row.key == "TWICE") {
      ASSERT_TRUE(row.ratio.has_value());
      EXPECT_DOUBLE_EQ(*row.ratio, 2.0);
    } else {
      EXPECT_FALSE(row.ratio.has_value());
    }
  }
}

// Both groups add 0 s; K ranks first because its after cost of 1 s beats GONE's missing one. GONE
// has only its old text to show.
TEST(CompareWithBaselineTest, TextShownIsTheNewSetsWhereItHasTheGroup) {
  const std::vector<BaselineRow> rows =
      CompareWithBaseline({{"K", "old text", {1, kSecond, kSecond}}, {"GONE", "gone text", {1, 0, 0}}},
                          {{"K", "new text", {1, kSecond, kSecond}}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].sql, "new text");
  EXPECT_EQ(rows[1].sql, "gone text");
}

// The converter turns each byte of the group text into UTF-8, so the single byte \xC4 comes out as
// two bytes. Costs come out in seconds: 5 s / 2 s gives a ratio of 2.5, and kSecond / 8 gives
// 0.125.
TEST(BaselineJsonTest, WritesOneLineInTheDocumentedShape) {
  Utf8Converter converter("windows-1252");
  const std::vector<BaselineRow> rows = CompareWithBaseline(
      {Group("SELECT ? FROM \xC4", 4, 2 * kSecond, kSecond / 2), Group("GONE", 1, kSecond / 4, kSecond / 4)},
      {Group("SELECT ? FROM \xC4", 6, 5 * kSecond, kSecond), Group("NEW", 1, kSecond / 8, kSecond / 8)});
  std::string out;
  for (const BaselineRow& row : rows) AppendBaselineJson(row, converter, out);
  EXPECT_EQ(out,
            "{\"group\":\"SELECT ? FROM \xC3\x84\",\"sql\":\"SELECT ? FROM \xC3\x84\","
            "\"before\":{\"count\":4,\"total\":2.0,\"p95\":0.5},\"after\":{\"count\":6,\"total\":5.0,\"p95\":1.0},"
            "\"added\":3.0,\"ratio\":2.5,\"status\":\"both\"}\n"
            "{\"group\":\"NEW\",\"sql\":\"NEW\",\"before\":null,\"after\":{\"count\":1,\"total\":0.125,"
            "\"p95\":0.125},\"added\":0.125,\"ratio\":null,\"status\":\"new\"}\n"
            "{\"group\":\"GONE\",\"sql\":\"GONE\",\"before\":{\"count\":1,\"total\":0.25,\"p95\":0.25},"
            "\"after\":null,\"added\":-0.25,\"ratio\":null,\"status\":\"gone\"}\n");
  // Each line is JSON as a reader takes it.
  std::size_t start = 0;
  // The update sets start past the newline just found before it searches again, so each substring
  // is exactly one line without its newline.
  for (std::size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start = end + 1)) {
    EXPECT_TRUE(nlohmann::json::accept(out.substr(start, end - start)));
  }
}

}  // namespace
}  // namespace sqlglean::logprint

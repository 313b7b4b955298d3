// The costs of a group as counts of distinct values, read against the plain
// way: every cost kept, sorted, and picked at its rank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sqllog/cost_distribution.h"

namespace sqlglean::sqllog {
namespace {

// The nearest rank of `percent` over the sorted costs: rank
// ceil(percent / 100 * n), from 1.
std::int64_t ReferencePercentile(std::vector<std::int64_t> costs, unsigned percent) {
  if (costs.empty()) return 0;
  std::sort(costs.begin(), costs.end());
  const std::size_t rank = (percent * costs.size() + 99) / 100;
  return costs[std::max<std::size_t>(rank, 1) - 1];
}

double ReferenceSpread(const std::vector<std::int64_t>& costs) {
  if (costs.empty()) return 0;
  double mean = 0;
  for (std::int64_t cost : costs) mean += static_cast<double>(cost);
  mean /= static_cast<double>(costs.size());
  double squares = 0;
  for (std::int64_t cost : costs) squares += (static_cast<double>(cost) - mean) * (static_cast<double>(cost) - mean);
  return std::sqrt(squares / static_cast<double>(costs.size()));
}

std::size_t ReferenceBucket(std::int64_t cost) {
  std::int64_t bound = 1000;
  for (std::size_t bucket = 0; bucket < 8; ++bucket, bound *= 10) {
    if (cost <= bound) return bucket;
  }
  return 8;
}

void ExpectLikeReference(const CostDistribution& distribution, const std::vector<std::int64_t>& costs,
                         const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(distribution.count(), costs.size());
  std::int64_t total = 0;
  for (std::int64_t cost : costs) total += cost;
  EXPECT_EQ(distribution.total(), total);
  EXPECT_EQ(distribution.significant_digits(), 0);
  for (unsigned percent : {1u, 25u, 50u, 90u, 95u, 99u, 100u}) {
    EXPECT_EQ(distribution.Percentile(percent), ReferencePercentile(costs, percent)) << "p" << percent;
  }
  EXPECT_EQ(distribution.min(), costs.empty() ? 0 : *std::min_element(costs.begin(), costs.end()));
  EXPECT_EQ(distribution.max(), costs.empty() ? 0 : *std::max_element(costs.begin(), costs.end()));
  EXPECT_NEAR(distribution.StandardDeviation(), ReferenceSpread(costs), 1e-6 * (1 + ReferenceSpread(costs)));
  std::array<std::uint64_t, CostDistribution::kBuckets> histogram{};
  for (std::int64_t cost : costs) ++histogram[ReferenceBucket(cost)];
  EXPECT_EQ(distribution.histogram(), histogram);
}

TEST(CostDistributionTest, ReadsAsTheSortedCostsDo) {
  constexpr std::int64_t kMs = 1'000'000;
  struct Case {
    const char* name;
    std::vector<std::int64_t> costs;
  };
  const std::vector<Case> cases = {
      {"none", {}},
      {"one", {812 * kMs}},
      {"two: the median is the lower", {1 * kMs, 3 * kMs}},
      {"all equal", {5 * kMs, 5 * kMs, 5 * kMs, 5 * kMs}},
      {"zeros among them", {0, 0, 0, 2 * kMs, 0}},
      // 100 costs 1..100 ms: p95 is the 95th, p99 the 99th.
      {"a hundred", [] {
         std::vector<std::int64_t> costs;
         for (std::int64_t k = 100; k >= 1; --k) costs.push_back(k * kMs);
         return costs;
       }()},
      // 101: ceil(0.95 * 101) = 96, ceil(0.99 * 101) = 100.
      {"a hundred and one", [] {
         std::vector<std::int64_t> costs;
         for (std::int64_t k = 1; k <= 101; ++k) costs.push_back(k * kMs);
         return costs;
       }()},
      // One slow run among many fast ones: p99 of 100 is still fast.
      {"one outlier", [] {
         std::vector<std::int64_t> costs(99, 2 * kMs);
         costs.push_back(9000 * kMs);
         return costs;
       }()},
      // On each bound, just above it, and beyond the last.
      {"the buckets' edges",
       {0, 1'000, 1'001, 10'000, 10'001, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000,
        10'000'000'000, 10'000'000'001, 3'600'000'000'000}},
  };
  for (const Case& c : cases) {
    CostDistribution distribution;
    for (std::int64_t cost : c.costs) distribution.Add(cost);
    ExpectLikeReference(distribution, c.costs, c.name);
  }
}

TEST(CostDistributionTest, RandomCostsWithFewDigits) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::int64_t> costs(1 + random() % 3000);
    // Milliseconds as a log writes them: a few digits, skewed to the fast.
    for (std::int64_t& cost : costs) cost = static_cast<std::int64_t>(random() % 50 * (random() % 200)) * 1'000'000;
    CostDistribution distribution;
    for (std::int64_t cost : costs) distribution.Add(cost);
    ExpectLikeReference(distribution, costs, "round " + std::to_string(round));
  }
}

// A statement whose cost grew after it was counted moves: the same as
// counting it at its final cost from the start.
TEST(CostDistributionTest, RemoveTakesBackOneCost) {
  CostDistribution moved;
  for (std::int64_t cost : {5, 7, 7, 2'000'000}) moved.Add(cost);
  EXPECT_TRUE(moved.Remove(7));
  moved.Add(90'000);
  EXPECT_FALSE(moved.Remove(8)) << "no such cost";
  CostDistribution direct;
  for (std::int64_t cost : {5, 7, 90'000, 2'000'000}) direct.Add(cost);
  EXPECT_EQ(moved.count(), direct.count());
  EXPECT_EQ(moved.total(), direct.total());
  EXPECT_EQ(moved.histogram(), direct.histogram());
  EXPECT_EQ(moved.distinct(), direct.distinct());
  for (unsigned percent : {1u, 50u, 95u, 100u}) EXPECT_EQ(moved.Percentile(percent), direct.Percentile(percent));
  EXPECT_TRUE(moved.Remove(5) && moved.Remove(7 + 90'000 - 7) && moved.Remove(2'000'000) && moved.Remove(7));
  EXPECT_EQ(moved.count(), 0u);
  EXPECT_EQ(moved.total(), 0);
  EXPECT_EQ(moved.distinct(), 0u);
}

TEST(CostDistributionTest, CutKeepsSignificantDigitsRoundedDown) {
  struct Case {
    std::int64_t value;
    int digits;
    std::int64_t cut;
  };
  for (const Case& c : std::vector<Case>{{0, 3, 0},
                                         {999, 3, 999},
                                         {1234, 3, 1230},
                                         {123456789, 3, 123000000},
                                         {123456789, 2, 120000000},
                                         {199, 1, 100},
                                         {INT64_MAX, 3, 9'220'000'000'000'000'000}}) {
    EXPECT_EQ(CostDistribution::Cut(c.value, c.digits), c.cut) << c.value << " to " << c.digits;
  }
  // Cutting again to fewer digits is cutting to those at once.
  for (std::int64_t value : {1449, 987654, 1'999'999'999}) {
    EXPECT_EQ(CostDistribution::Cut(CostDistribution::Cut(value, 3), 2), CostDistribution::Cut(value, 2));
  }
}

// Costs of many distinct values: kept to fewer digits, their number bounded,
// the count, total and histogram still exact, the percentiles within the
// cut, and a cost added before the cut can still be taken back.
TEST(CostDistributionTest, ManyDistinctValuesAreCut) {
  std::vector<std::int64_t> costs;
  CostDistribution distribution;
  for (std::int64_t k = 0; k < 200'000; ++k) {
    const std::int64_t cost = 1'000'000 + k * 7'919 % 999'000'000;  // three decades, most values distinct
    costs.push_back(cost);
    distribution.Add(cost);
  }
  EXPECT_EQ(distribution.significant_digits(), 3);
  EXPECT_LE(distribution.distinct(), CostDistribution::kMaxDistinct);
  std::int64_t total = 0;
  std::array<std::uint64_t, CostDistribution::kBuckets> histogram{};
  for (std::int64_t cost : costs) {
    total += cost;
    ++histogram[ReferenceBucket(cost)];
  }
  EXPECT_EQ(distribution.count(), costs.size());
  EXPECT_EQ(distribution.total(), total);
  EXPECT_EQ(distribution.histogram(), histogram);
  for (unsigned percent : {50u, 95u, 99u}) {
    const std::int64_t exact = ReferencePercentile(costs, percent);
    EXPECT_EQ(distribution.Percentile(percent), CostDistribution::Cut(exact, 3)) << "p" << percent;
  }
  EXPECT_TRUE(distribution.Remove(costs.front()));
  EXPECT_EQ(distribution.count(), costs.size() - 1);
}

TEST(CostDistributionTest, TotalSaturates) {
  CostDistribution distribution;
  distribution.Add(INT64_MAX - 5);
  distribution.Add(10);
  EXPECT_EQ(distribution.total(), INT64_MAX);
  EXPECT_TRUE(distribution.Remove(10));
  EXPECT_EQ(distribution.total(), INT64_MAX) << "a saturated sum cannot be taken apart";
}

}  // namespace
}  // namespace sqlglean::sqllog

// The costs of a group of statements, as a table of distinct values and how
// often each came: percentiles, the spread and a histogram for any number
// of statements in memory bounded by the number of distinct values. A log
// writes its times with few digits, so a group rarely has many; where one
// has more than kMaxDistinct, its values are cut to fewer significant
// digits (significant_digits()), which makes what is read from them
// approximate but keeps the count, the total, the mean and the histogram
// exact.
#ifndef SQLGLEAN_SQLLOG_COST_DISTRIBUTION_H_
#define SQLGLEAN_SQLLOG_COST_DISTRIBUTION_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace sqlglean::sqllog {

class CostDistribution {
 public:
  // Distinct values kept before they are cut to fewer digits.
  static constexpr std::size_t kMaxDistinct = 4096;
  // The histogram's buckets: a cost up to and including each bound (1 µs to
  // 10 s, a decade each), and one for more than the last.
  static constexpr std::size_t kBuckets = 9;
  static constexpr std::array<std::int64_t, kBuckets - 1> kBucketBounds = {
      1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000, 10'000'000'000};
  static std::size_t BucketOf(std::int64_t nanoseconds);

  // `times` costs of `nanoseconds` each.
  void Add(std::int64_t nanoseconds, std::uint64_t times = 1);
  // Takes back a cost added before (a statement whose cost changed after it
  // was counted: Remove the old, Add the new). False, changing nothing,
  // where no such cost was added.
  bool Remove(std::int64_t nanoseconds);

  std::uint64_t count() const { return count_; }
  // The sum, at the largest value where it would not fit (AddNanoseconds).
  std::int64_t total() const { return total_; }
  std::int64_t mean() const { return count_ == 0 ? 0 : total_ / static_cast<std::int64_t>(count_); }
  std::int64_t min() const { return values_.empty() ? 0 : values_.begin()->first; }
  std::int64_t max() const { return values_.empty() ? 0 : values_.rbegin()->first; }
  // The nearest-rank percentile: the value at rank ceil(percent / 100 * n)
  // (from 1) of the costs in order; 0 for none. `percent` from 1 to 100;
  // the median is Percentile(50).
  std::int64_t Percentile(unsigned percent) const;
  // The standard deviation of the costs (of the population, divided by n).
  double StandardDeviation() const;
  // How many costs fell in each bucket (kBucketBounds).
  const std::array<std::uint64_t, kBuckets>& histogram() const { return histogram_; }

  // 0 while every cost is kept as it came; else the significant digits the
  // values were cut to (rounded down), and min, max, the percentiles and
  // the spread are read from those.
  int significant_digits() const { return digits_; }
  std::size_t distinct() const { return values_.size(); }

  // A cost cut to `digits` significant digits, rounded down: cutting to
  // fewer digits later gives what cutting to those at once gives.
  static std::int64_t Cut(std::int64_t nanoseconds, int digits);

 private:
  std::int64_t Kept(std::int64_t nanoseconds) const { return digits_ == 0 ? nanoseconds : Cut(nanoseconds, digits_); }
  void Coarsen();

  std::map<std::int64_t, std::uint64_t> values_;  // cost to how many came
  std::array<std::uint64_t, kBuckets> histogram_{};
  std::uint64_t count_ = 0;
  std::int64_t total_ = 0;
  int digits_ = 0;
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_COST_DISTRIBUTION_H_

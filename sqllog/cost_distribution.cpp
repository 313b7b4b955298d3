#include "sqllog/cost_distribution.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sqllog/log_statement.h"

namespace sqlglean::sqllog {

std::size_t CostDistribution::BucketOf(std::int64_t nanoseconds) {
  return static_cast<std::size_t>(std::lower_bound(kBucketBounds.begin(), kBucketBounds.end(), nanoseconds) -
                                  kBucketBounds.begin());
}

std::int64_t CostDistribution::Cut(std::int64_t nanoseconds, int digits) {
  std::int64_t unit = 1;
  // The unit of the last digit kept: 10^(digits of the value - digits).
  for (std::int64_t rest = nanoseconds; rest >= 10; rest /= 10) {
    if (--digits <= 0) unit *= 10;
  }
  return nanoseconds / unit * unit;
}

void CostDistribution::Add(std::int64_t nanoseconds, std::uint64_t times) {
  if (times == 0) return;
  count_ += times;
  std::int64_t sum = 0;
  const bool too_large = times > static_cast<std::uint64_t>(INT64_MAX) ||
                         __builtin_mul_overflow(nanoseconds, static_cast<std::int64_t>(times), &sum);
  total_ = AddNanoseconds(total_, too_large ? INT64_MAX : sum);
  histogram_[BucketOf(nanoseconds)] += times;
  values_[Kept(nanoseconds)] += times;
  if (values_.size() > kMaxDistinct) Coarsen();
}

bool CostDistribution::Remove(std::int64_t nanoseconds) {
  const auto found = values_.find(Kept(nanoseconds));
  if (found == values_.end()) return false;
  if (--found->second == 0) values_.erase(found);
  --count_;
  // A sum that reached the largest value stays there: what it was is lost.
  if (total_ != INT64_MAX) total_ -= nanoseconds;
  --histogram_[BucketOf(nanoseconds)];
  return true;
}

// One digit fewer each time, from 3: two digits hold at most 90 values a
// decade, and an int64_t of nanoseconds spans 19 decades, well under
// kMaxDistinct.
void CostDistribution::Coarsen() {
  while (values_.size() > kMaxDistinct && digits_ != 1) {
    digits_ = digits_ == 0 ? 3 : digits_ - 1;
    std::map<std::int64_t, std::uint64_t> cut;
    for (const auto& [value, n] : values_) cut[Cut(value, digits_)] += n;
    values_ = std::move(cut);
  }
}

std::int64_t CostDistribution::Percentile(unsigned percent) const {
  if (count_ == 0) return 0;
  percent = std::clamp(percent, 1u, 100u);
  // ceil(percent * n / 100) without the product overflowing.
  const std::uint64_t rank = count_ / 100 * percent + (count_ % 100 * percent + 99) / 100;
  std::uint64_t seen = 0;
  for (const auto& [value, n] : values_) {
    seen += n;
    if (seen >= rank) return value;
  }
  return values_.rbegin()->first;
}

double CostDistribution::StandardDeviation() const {
  if (count_ == 0) return 0;
  const auto n = static_cast<long double>(count_);
  long double sum = 0;
  for (const auto& [value, times] : values_) sum += static_cast<long double>(value) * static_cast<long double>(times);
  const long double mean = sum / n;
  long double squares = 0;
  for (const auto& [value, times] : values_) {
    const long double off = static_cast<long double>(value) - mean;
    squares += off * off * static_cast<long double>(times);
  }
  return static_cast<double>(std::sqrt(squares / n));
}

}  // namespace sqlglean::sqllog

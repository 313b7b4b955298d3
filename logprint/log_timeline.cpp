#include "logprint/log_timeline.h"

#include <algorithm>

namespace sqlglean::logprint {

using sqllog::CostlierFirst;
using sqllog::LogStatement;

namespace {

// Rounds down to a multiple of `width`, negative numbers too.
std::int64_t FloorTo(std::int64_t seconds, std::int64_t width) {
  std::int64_t floor = seconds / width * width;
  if (floor > seconds) floor -= width;
  return floor;
}

// The heap keeps the costliest points: the cheapest, and of equal ones the
// latest, is the first to go.
bool CostlierThan(std::int64_t cost_nanoseconds, std::uint64_t order, const LogTimeline::Kept& b) {
  return CostlierFirst(cost_nanoseconds, order, b.cost_nanoseconds, b.order);
}
bool Costlier(const LogTimeline::Kept& a, const LogTimeline::Kept& b) {
  return CostlierThan(a.cost_nanoseconds, a.order, b);
}

// Makes `point` the statement's; the strings are copied into the room the
// point already has, so a point that is taken over allocates nothing.
void SetPoint(TimelinePoint& point, const LogStatement& statement, std::uint64_t order) {
  point.seconds = statement.seconds;
  point.cost_nanoseconds = statement.cost_nanoseconds;
  point.order = order;
  point.kind = statement.kind;
  point.id = statement.id;
  point.file = statement.file;
  point.line = statement.line;
  point.timed = !statement.times.empty();
}

// The next wider stretch: each a multiple of the one before, so that buckets
// fold whole, and each a span people read at a glance.
std::int64_t WiderStretch(std::int64_t seconds) {
  constexpr std::int64_t kLadder[] = {1, 2, 10, 30, 60, 300, 600, 1800, 3600, 7200, 21600, 43200, 86400, 604800};
  for (std::int64_t width : kLadder) {
    if (width > seconds) return width;
  }
  return 2 * seconds;
}

}  // namespace

void LogTimeline::Fit(std::int64_t seconds) {
  if (buckets_.empty()) {
    buckets_.resize(kBuckets);
    width_ = 1;
    origin_ = seconds;
    return;
  }
  const auto span = static_cast<std::int64_t>(kBuckets);
  if (seconds >= origin_ && seconds - origin_ < span * width_) return;
  // Stretches widen until one range holds the old one and the new time;
  // each old bucket then lies inside one new bucket.
  const std::int64_t low = std::min(origin_, seconds);
  const std::int64_t high = std::max(origin_ + span * width_ - 1, seconds);
  std::int64_t width = width_;
  std::int64_t origin = origin_;
  do {
    width = WiderStretch(width);
    origin = FloorTo(low, width);
  } while (high - origin >= span * width);
  std::vector<TimelineBucket> folded(kBuckets);
  for (std::size_t k = 0; k < kBuckets; ++k) {
    const std::int64_t from = origin_ + static_cast<std::int64_t>(k) * width_;
    const auto to = static_cast<std::size_t>((from - origin) / width);
    folded[to].count += buckets_[k].count;
    folded[to].cost_nanoseconds = sqllog::AddNanoseconds(folded[to].cost_nanoseconds, buckets_[k].cost_nanoseconds);
  }
  buckets_ = std::move(folded);
  origin_ = origin;
  width_ = width;
}

void LogTimeline::Add(const LogStatement& statement, std::uint64_t order) {
  first_seconds_ = statements_ == 0 ? statement.seconds : std::min(first_seconds_, statement.seconds);
  last_seconds_ = statements_ == 0 ? statement.seconds : std::max(last_seconds_, statement.seconds);
  ++statements_;
  Fit(statement.seconds);
  TimelineBucket& bucket = buckets_[static_cast<std::size_t>((statement.seconds - origin_) / width_)];
  ++bucket.count;
  bucket.cost_nanoseconds = sqllog::AddNanoseconds(bucket.cost_nanoseconds, statement.cost_nanoseconds);

  // Once the points are full, a statement no costlier than the cheapest kept
  // is not made a point at all. The heap orders small entries that name
  // their point's place: a point itself never moves.
  if (kept_.size() < max_points_) {
    SetPoint(points_.emplace_back(), statement, order);
    kept_.push_back(Kept{statement.cost_nanoseconds, order, points_.size() - 1});
    if (kept_.size() == max_points_) std::make_heap(kept_.begin(), kept_.end(), Costlier);
    return;
  }
  if (max_points_ == 0 || !CostlierThan(statement.cost_nanoseconds, order, kept_.front())) return;
  std::pop_heap(kept_.begin(), kept_.end(), Costlier);
  Kept& replaced = kept_.back();
  SetPoint(points_[replaced.point], statement, order);
  replaced.cost_nanoseconds = statement.cost_nanoseconds;
  replaced.order = order;
  std::push_heap(kept_.begin(), kept_.end(), Costlier);
}

std::vector<const TimelinePoint*> LogTimeline::PointsInOrder() const {
  std::vector<const TimelinePoint*> order(points_.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = &points_[k];
  std::sort(order.begin(), order.end(), [](const TimelinePoint* a, const TimelinePoint* b) {
    return a->seconds != b->seconds ? a->seconds < b->seconds : a->order < b->order;
  });
  return order;
}

std::vector<TimelinePoint> LogTimeline::Points() const {
  std::vector<TimelinePoint> points;
  points.reserve(points_.size());
  for (const TimelinePoint* point : PointsInOrder()) points.push_back(*point);
  return points;
}

std::vector<TimelineBucket> LogTimeline::Buckets() const {
  std::size_t first = buckets_.size();
  std::size_t last = 0;
  for (std::size_t k = 0; k < buckets_.size(); ++k) {
    if (buckets_[k].count == 0) continue;
    first = std::min(first, k);
    last = k;
  }
  std::vector<TimelineBucket> used;
  for (std::size_t k = first; k <= last && k < buckets_.size(); ++k) {
    TimelineBucket bucket = buckets_[k];
    bucket.from_seconds = origin_ + static_cast<std::int64_t>(k) * width_;
    used.push_back(bucket);
  }
  return used;
}

}  // namespace sqlglean::logprint

// What the report's timeline draws, in bounded memory: a point per statement
// (the costliest ones when there are very many) and, for all statements,
// their count and cost per stretch of time.
#ifndef SQLGLEAN_LOGPRINT_LOG_TIMELINE_H_
#define SQLGLEAN_LOGPRINT_LOG_TIMELINE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

struct TimelinePoint {
  std::int64_t seconds = 0;
  std::int64_t cost_nanoseconds = 0;
  std::uint64_t order = 0;  // the statement's place in the whole run
  std::string kind;
  std::string id;
  const std::string* file = nullptr;
  std::uint64_t line = 0;
  bool timed = false;  // it has timing lines (its cost may still be 0)
};

struct TimelineBucket {
  std::int64_t from_seconds = 0;
  std::uint64_t count = 0;
  std::int64_t cost_nanoseconds = 0;
};

class LogTimeline {
 public:
  static constexpr std::size_t kMaxPoints = 50'000;
  static constexpr std::size_t kBuckets = 240;

  explicit LogTimeline(std::size_t max_points = kMaxPoints) : max_points_(max_points) {}

  // A point kept: what ranks it, and its place among the points.
  struct Kept {
    std::int64_t cost_nanoseconds = 0;
    std::uint64_t order = 0;
    std::size_t point = 0;
  };

  void Add(const sqllog::LogStatement& statement, std::uint64_t order);

  // The points kept, in time order (then log order).
  std::vector<TimelinePoint> Points() const;
  // The same order, without copying the points: valid until the next Add.
  std::vector<const TimelinePoint*> PointsInOrder() const;
  // The buckets from the first to the last that holds a statement.
  std::vector<TimelineBucket> Buckets() const;
  std::int64_t bucket_seconds() const { return width_; }
  std::uint64_t statements() const { return statements_; }
  std::int64_t first_seconds() const { return first_seconds_; }  // the earliest stamp
  std::int64_t last_seconds() const { return last_seconds_; }    // the latest stamp

 private:
  void Fit(std::int64_t seconds);

  std::size_t max_points_;
  std::vector<TimelinePoint> points_;  // in no order
  std::vector<Kept> kept_;             // a heap of them, cheapest (then latest) on top, once full
  std::uint64_t statements_ = 0;
  std::int64_t first_seconds_ = 0;
  std::int64_t last_seconds_ = 0;
  std::vector<TimelineBucket> buckets_;  // kBuckets of width_ seconds from origin_
  std::int64_t origin_ = 0;
  std::int64_t width_ = 1;
};

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_TIMELINE_H_

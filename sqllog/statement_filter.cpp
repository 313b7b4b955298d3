#include "sqllog/statement_filter.h"

#include "sqlglean/sqlglean.hpp"

namespace sqlglean::sqllog {

namespace {

// 1899-12-30 00:00:00, where the date conversion puts a time read alone.
constexpr std::int64_t kTimeAloneDay = -2'209'161'600;
constexpr std::int64_t kSecondsPerDay = 86'400;

}  // namespace

WindowStamp ReadWindowStamp(std::string_view text, std::int64_t& seconds) {
  const std::optional<std::int64_t> read = TryDateTextToSeconds(text);
  if (!read) return WindowStamp::kUnreadable;
  // Only a time alone lands on that day: nobody means a window in 1899.
  if (*read >= kTimeAloneDay && *read < kTimeAloneDay + kSecondsPerDay) return WindowStamp::kTimeAlone;
  seconds = *read;
  return WindowStamp::kRead;
}

Verdict Judge(const StatementFilter& filter, const LogStatement& statement) {
  if (filter.session && statement.session != *filter.session) return Verdict::kOtherSession;
  if (!filter.window()) return Verdict::kKept;
  // A stamp is one only where the conversion read it: no stamp, no seconds.
  if (std::string_view(statement.stamp).empty()) return Verdict::kNoStamp;
  if (filter.since && statement.seconds < *filter.since) return Verdict::kBefore;
  if (filter.until && statement.seconds >= *filter.until) return Verdict::kAfter;
  return Verdict::kKept;
}

void VerdictCounts::Add(Verdict verdict) {
  switch (verdict) {
    case Verdict::kKept: ++kept; break;
    case Verdict::kOtherSession: ++other_session; break;
    case Verdict::kNoStamp: ++no_stamp; break;
    case Verdict::kBefore: ++before; break;
    case Verdict::kAfter: ++after; break;
  }
}

}  // namespace sqlglean::sqllog

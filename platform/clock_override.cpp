/*
 * Returns the year pinned by SetCurrentYearForTesting, or the platform clock's year while the
 * pinned value is 0.
 */
#include <atomic>

#include "platform/clock.h"

namespace sqlglean::platform {
namespace {
std::atomic<int> test_year{0};
}  // namespace

int CurrentYear() {
  const int year = test_year.load(std::memory_order_relaxed);
  return year != 0 ? year : LocalClockYear();
}

void SetCurrentYearForTesting(int year) { test_year.store(year, std::memory_order_relaxed); }

}  // namespace sqlglean::platform

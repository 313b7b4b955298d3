#ifndef SQLGLEAN_PLATFORM_CLOCK_H_
#define SQLGLEAN_PLATFORM_CLOCK_H_

// The current year of the local clock, for dates written without a year or
// with a two-digit year.

namespace sqlglean::platform {

// The year of the local clock, read anew at each call (or the test year).
int CurrentYear();

// Tests pin the year so that no result depends on today's date. 0 returns to
// the real clock. Process-wide.
void SetCurrentYearForTesting(int year);

// The platform's own reading of the local clock (one file per platform).
int LocalClockYear();

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_CLOCK_H_

#include <windows.h>

#include "platform/clock.h"

namespace sqlglean::platform {

// The year of the local wall clock, read anew at each use.
int LocalClockYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

}  // namespace sqlglean::platform

#include <time.h>

#include "platform/clock.h"

namespace sqlglean::platform {

int LocalClockYear() {
  const time_t now = time(nullptr);
  struct tm local {};
  // localtime_r: the reentrant form, so concurrent calls do not share a buffer.
  if (localtime_r(&now, &local) == nullptr) return 1970;
  return local.tm_year + 1900;
}

}  // namespace sqlglean::platform

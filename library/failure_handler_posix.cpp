// The POSIX host's hook into the failure channel.

#include "platform/failure.h"
#include "siebtidy/siebtidy.h"

extern "C" SIEBTIDY_API SiebtidyFailureHandler SiebtidySetFailureHandler(
    SiebtidyFailureHandler handler, void* context, void** previous_context) {
  return siebtidy::platform::InstallFailureHandler(handler, context, previous_context);
}

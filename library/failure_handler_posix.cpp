// The POSIX host's hook into the failure channel.

#include "platform/failure.h"
#include "sqlglean/sqlglean.h"

extern "C" SQLGLEAN_API SqlgleanFailureHandler SqlgleanSetFailureHandler(
    SqlgleanFailureHandler handler, void* context, void** previous_context) {
  return sqlglean::platform::InstallFailureHandler(handler, context, previous_context);
}

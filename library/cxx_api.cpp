// The C++ interface: the same work as the C entry points, without buffers.

#include "NuvTime/NuvTime.h"
#include "sqlglean/sqlglean.hpp"
#include "sqlglean/version.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean {

std::string FormatStatement(std::string_view statement) {
  return ssqlutils::FormatStatementText(statement);
}

void AppendFormattedStatement(std::string_view statement, std::string& out) {
  const ssqlutils::RebuiltStatement rebuilt = ssqlutils::RebuildStatement(statement);
  const std::size_t old_size = out.size();
  const std::size_t size = rebuilt.Size();
  out.resize(old_size + size);  // the one allocation that may fail leaves `out` as it was
  rebuilt.WriteInto(out.data() + old_size, size);
}

std::int64_t DateTextToSeconds(std::string_view text) {
  const NuvTime::EpochCount count = NuvTime::DateTextToEpochSeconds(text);
  if (!count.ok) throw DateTextError(NuvTime::FailureMessage(text));
  return count.seconds;
}

std::optional<std::int64_t> TryDateTextToSeconds(std::string_view text) noexcept {
  const NuvTime::EpochCount count = NuvTime::DateTextToEpochSeconds(text);
  if (!count.ok) return std::nullopt;
  return count.seconds;
}

std::int32_t DateTextToSeconds32(std::string_view text) {
  return NuvTime::LowThirtyTwoBits(DateTextToSeconds(text));
}

const char* Version() { return SQLGLEAN_VERSION; }

}  // namespace sqlglean

// A date-time text to whole seconds since 1970-01-01 00:00:00 of the same
// wall clock, cut to 32 bits; unreadable text raises DateTextError.

#include <cmath>
#include <string>

#include "NuvTime/NuvTime.h"

namespace siebtidy::NuvTime {

double EpochSecondsOf(double day_value) noexcept {
  // Two double operations, no wider intermediate: the ties of times at .500
  // depend on each rounding step.
  const double days = day_value - kEpochDay;
  return days * kSecondsPerDay;
}

std::int64_t RoundTiesToEven(double seconds) noexcept {
  // llrint rounds in the current mode, by default to nearest with ties to
  // even; |seconds| stays below 2^38, so it always fits.
  return static_cast<std::int64_t>(std::llrint(seconds));
}

EpochCount DateTextToEpochCount(std::string_view text) noexcept {
  // The scanner's own flag decides: 1899-12-29 00:00 reads as -1.0 and is
  // still a date.
  const DateTimeParts parts = ScanDateTime(text);
  if (!parts.ok) return {false, 0};
  // Day plus fraction on every day, so before 1899-12-30 the time counts
  // forward from the date's midnight too.
  const double day_value = parts.day + parts.fraction;
  return {true, RoundTiesToEven(EpochSecondsOf(day_value))};
}

std::int32_t LowThirtyTwoBits(std::int64_t n) noexcept {
  // Unsigned conversions are modulo 2^n, and since C++20 so is the
  // conversion of an out-of-range unsigned value to a signed type.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(n)));
}

std::string FailureMessage(std::string_view text) {
  std::string message(text);
  message.append(kFailureSuffix);
  return message;
}

DateTextError::DateTextError(std::string_view text) : std::runtime_error(FailureMessage(text)) {}

std::int32_t DateTextToEpochSeconds(std::string_view text) {
  const EpochCount count = DateTextToEpochCount(text);
  if (!count.ok) throw DateTextError(text);
  return LowThirtyTwoBits(count.seconds);
}

}  // namespace siebtidy::NuvTime

// A date-time text to whole seconds since 1970-01-01 00:00:00 of the same
// wall clock. Unreadable text is the only failure; the entry points turn it
// into their failure message.

#include <cmath>
#include <string>

#include "NuvTime/NuvTime.h"
#include "platform/rounding_mode.h"

namespace sqlglean::NuvTime {

double EpochSecondsOf(const DateTimeParts& parts) noexcept {
  // Day plus fraction on every day, so before 1899-12-30 the time counts
  // forward from the date's midnight too. Double operations, no wider
  // intermediate: the ties of times at .500 depend on each rounding step.
  const double day_value = parts.day + parts.fraction;
  const double days = day_value - kEpochDay;
  return days * kSecondsPerDay;
}

std::int64_t RoundTiesToEven(double seconds) noexcept {
  // llrint rounds in the current mode, by default to nearest with ties to
  // even; |seconds| stays below 2^38, so it always fits.
  return static_cast<std::int64_t>(std::llrint(seconds));
}

std::int64_t WholeEpochSeconds(std::int32_t day, std::int32_t second) noexcept {
  constexpr std::int64_t kEpochDayNumber = 25569;
  constexpr std::int64_t kSecondsPerWholeDay = 86400;
  return (day - kEpochDayNumber) * kSecondsPerWholeDay + second;
}

EpochCount DateTextToEpochSeconds(std::string_view text) noexcept {
  // The log's own forms: read in whole numbers, and a whole second counted
  // in them too where that gives what the double steps give.
  WholeDateTime whole{};
  if (TakeFixedFormWhole(text, whole)) {
    if (whole.millisecond % 1000 == 0 && platform::RoundsToNearest()) {
      return {true, WholeEpochSeconds(whole.day, whole.millisecond / 1000)};
    }
    const DateTimeParts parts{true, static_cast<double>(whole.day), DayFractionOf(whole.millisecond)};
    return {true, RoundTiesToEven(EpochSecondsOf(parts))};
  }
  // The scanner's flag alone decides: every date it reads converts,
  // 1899-12-29 00:00 (whose day plus fraction is -1.0) as well.
  const DateTimeParts parts = TextToDateTimeInGeneral(text);
  if (!parts.ok) return {false, 0};
  return {true, RoundTiesToEven(EpochSecondsOf(parts))};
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

}  // namespace sqlglean::NuvTime

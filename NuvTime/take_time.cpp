// Reading a time of day: hour, optional minute, second and millisecond, and
// a 12-hour mark before or behind the numbers.

#include "NuvTime/NuvTime.h"

namespace sqlglean::NuvTime {
namespace {

enum class DayHalf { kNone, kMorning, kAfternoon };

// The configured marks first, then the English ones, which are always
// understood. Where the configured mark is the English one, asking twice
// would give the same answer, so it is asked once.
DayHalf TakeDayHalfMark(std::string_view text, std::size_t& pos, const DateTextSettings& settings) {
  if (TakeMark(text, pos, settings.AmMark)) return DayHalf::kMorning;
  if (settings.AmMark != "AM" && TakeMark(text, pos, "AM")) return DayHalf::kMorning;
  if (TakeMark(text, pos, settings.PmMark)) return DayHalf::kAfternoon;
  if (settings.PmMark != "PM" && TakeMark(text, pos, "PM")) return DayHalf::kAfternoon;
  return DayHalf::kNone;
}

// A separator, and then a number that must follow it. Without the separator
// the field stays 0 and the text is fine.
bool TakeOptionalField(std::string_view text, std::size_t& pos, char separator, std::uint16_t& field) {
  if (!TakeChar(text, pos, separator)) return true;
  const NumberRead number = TakeNumber(text, pos);
  if (!number.ok) return false;
  field = number.value;
  return true;
}

}  // namespace

ValueRead TakeTime(std::string_view text, std::size_t& pos) noexcept {
  constexpr ValueRead kFailed{false, 0.0};
  const DateTextSettings& settings = Settings();

  DayHalf half = TakeDayHalfMark(text, pos, settings);
  const NumberRead hour_read = TakeNumber(text, pos);
  if (!hour_read.ok) return kFailed;
  // Each field is tried whatever the one before found: "10.5" is 10 h 5 ms.
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t millisecond = 0;
  if (!TakeOptionalField(text, pos, settings.TimeSep, minute)) return kFailed;
  if (!TakeOptionalField(text, pos, settings.TimeSep, second)) return kFailed;
  // Milliseconds as written, not a decimal fraction: ".5" is 5 ms.
  if (!TakeOptionalField(text, pos, settings.MsecSep, millisecond)) return kFailed;
  // A mark in front wins; a second one behind the numbers stays in the text.
  if (half == DayHalf::kNone) half = TakeDayHalfMark(text, pos, settings);

  std::uint16_t hour = hour_read.value;
  if (half != DayHalf::kNone) {
    if (hour < 1 || hour > 12) return kFailed;
    if (hour == 12) hour = 0;  // 12 AM is midnight, 12 PM noon
    if (half == DayHalf::kAfternoon) hour = static_cast<std::uint16_t>(hour + 12);
  }
  SkipBlanks(text, pos);
  return TimeToDayFraction(hour, minute, second, millisecond);
}

}  // namespace sqlglean::NuvTime

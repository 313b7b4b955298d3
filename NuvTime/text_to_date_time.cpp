// A whole text to a date-time: a date with an optional time, or else a time
// alone.

#include "NuvTime/NuvTime.h"

namespace siebtidy::NuvTime {

DateTimeParts ScanDateTime(std::string_view text) noexcept {
  DateTimeParts parts;
  if (TakeFixedForm(text, parts)) return parts;
  return ScanDateTimeInGeneral(text);
}

DateTimeParts ScanDateTimeInGeneral(std::string_view text) noexcept {
  std::size_t pos = 0;
  const ValueRead date = TakeDate(text, pos);
  if (date.ok) {
    if (pos >= text.size()) return {true, date.value, 0.0};
    // Whatever stands behind the time is not looked at.
    const ValueRead time = TakeTime(text, pos);
    if (time.ok) return {true, date.value, time.value};
  }
  // No date, or a date followed by no time: the text may still be a time.
  const ValueRead time = TextToTime(text);
  return {time.ok, 0.0, time.value};
}

ValueRead TextToDateTime(std::string_view text) noexcept {
  const DateTimeParts parts = ScanDateTime(text);
  if (!parts.ok) return {false, 0.0};
  // Before day 0 the time is subtracted, so that the whole part cut toward
  // zero stays the day and the distance from it the time of day.
  const double stamp = parts.day >= 0.0 ? parts.day + parts.fraction : parts.day - parts.fraction;
  return {true, stamp};
}

ValueRead TextToTime(std::string_view text) noexcept {
  std::size_t pos = 0;
  const ValueRead time = TakeTime(text, pos);
  // Alone, a time must use up the text; TakeTime has eaten trailing blanks.
  if (!time.ok || pos < text.size()) return {false, 0.0};
  return time;
}

double TextToDateTimeOrMinusOne(std::string_view text) noexcept {
  const ValueRead stamp = TextToDateTime(text);
  return stamp.ok ? stamp.value : -1.0;
}

}  // namespace siebtidy::NuvTime

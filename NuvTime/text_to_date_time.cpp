// A whole text to a date-time: a date with an optional time, or else a time
// alone. The log's own forms take a direct way that gives the same parts.

#include "NuvTime/NuvTime.h"

namespace sqlglean::NuvTime {

DateTimeParts TextToDateTime(std::string_view text) noexcept {
  DateTimeParts parts;
  if (TakeFixedForm(text, parts)) return parts;
  return TextToDateTimeInGeneral(text);
}

DateTimeParts TextToDateTimeInGeneral(std::string_view text) noexcept {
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

ValueRead TextToTime(std::string_view text) noexcept {
  std::size_t pos = 0;
  const ValueRead time = TakeTime(text, pos);
  // Alone, a time must use up the text; TakeTime has eaten trailing blanks.
  if (!time.ok || pos < text.size()) return {false, 0.0};
  return time;
}

}  // namespace sqlglean::NuvTime

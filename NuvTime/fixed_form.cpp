// The forms the server logs write, read without the general scanner:
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DD HH:MM:SS.mmm", all
// digits, nothing before or behind, the time optionally followed by one
// space and a two-letter mark ("AM", "pm"). For these texts the general
// scanner takes exactly the same numbers (a four-digit year needs no century
// window; the mark is compared as it compares marks), so the result is the
// same; any other text, or a number out of range, goes the general way.

#include "NuvTime/NuvTime.h"
#include "platform/mark_compare.h"

namespace siebtidy::NuvTime {
namespace {

using platform::SameMark;

bool AllDigits(const char* p, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (p[k] < '0' || p[k] > '9') return false;
  }
  return true;
}

std::uint16_t Number(const char* p, std::size_t count) {
  unsigned value = 0;
  for (std::size_t k = 0; k < count; ++k) value = value * 10 + static_cast<unsigned>(p[k] - '0');
  return static_cast<std::uint16_t>(value);
}

}  // namespace

bool TakeFixedForm(std::string_view text, DateTimeParts& parts) noexcept {
  const std::size_t n = text.size();
  if (n != 10 && n != 19 && n != 22 && n != 23 && n != 26) return false;
  const DateTextSettings& settings = Settings();
  // Only the start-up settings: year-month-day with '-'.
  if (settings.DateSep != '-' || settings.TimeSep != ':' || settings.MsecSep != '.' ||
      DateOrderOf(settings.ShortDateFmt) != DateOrder::YearMonthDay) {
    return false;
  }
  const char* p = text.data();
  if (!AllDigits(p, 4) || p[4] != '-' || !AllDigits(p + 5, 2) || p[7] != '-' || !AllDigits(p + 8, 2)) {
    return false;
  }
  const ValueRead date = DateToDayStamp(Number(p, 4), Number(p + 5, 2), Number(p + 8, 2));
  if (!date.ok) return false;
  if (n == 10) {
    parts = {true, date.value, 0.0};
    return true;
  }
  if (p[10] != ' ' || !AllDigits(p + 11, 2) || p[13] != ':' || !AllDigits(p + 14, 2) || p[16] != ':' ||
      !AllDigits(p + 17, 2)) {
    return false;
  }
  std::uint16_t hour = Number(p + 11, 2);
  std::uint16_t millisecond = 0;
  const bool has_milliseconds = n == 23 || n == 26;
  if (has_milliseconds) {
    if (p[19] != '.' || !AllDigits(p + 20, 3)) return false;
    millisecond = Number(p + 20, 3);
  }
  if (n == 22 || n == 26) {
    // A mark behind the numbers, read as the general scanner reads it: the
    // configured marks and the English ones, letter case aside.
    const std::size_t at = has_milliseconds ? 23 : 19;
    if (p[at] != ' ') return false;
    const std::string_view mark = text.substr(at + 1, 2);
    const bool morning = SameMark(settings.AmMark, mark) || SameMark("AM", mark);
    const bool afternoon = !morning && (SameMark(settings.PmMark, mark) || SameMark("PM", mark));
    if (!morning && !afternoon) return false;
    if (hour < 1 || hour > 12) return false;
    if (hour == 12) hour = 0;
    if (afternoon) hour = static_cast<std::uint16_t>(hour + 12);
  }
  const ValueRead time = TimeToDayFraction(hour, Number(p + 14, 2), Number(p + 17, 2), millisecond);
  if (!time.ok) return false;
  parts = {true, date.value, time.value};
  return true;
}

}  // namespace siebtidy::NuvTime

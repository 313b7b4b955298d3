// The forms the server logs write, read without the general scanner:
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DD HH:MM:SS.mmm", all
// digits, nothing before or behind, the time optionally followed by one
// space and a two-letter mark ("AM", "pm"). For these texts the general
// scanner takes exactly the same numbers (a four-digit year needs no century
// window; the mark is compared as it compares marks), so the result is the
// same; any other text, or a number out of range, goes the general way.

#include "NuvTime/NuvTime.h"
#include "platform/mark_compare.h"

namespace sqlglean::NuvTime {
namespace {

using platform::SameMark;

// The number written by `count` digits at `p`, in one pass; false when one
// of them is no digit.
bool ReadDigits(const char* p, std::size_t count, std::uint16_t& number) {
  unsigned value = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned digit = static_cast<unsigned char>(p[k]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  number = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool TakeFixedFormWhole(std::string_view text, WholeDateTime& whole) noexcept {
  const std::size_t n = text.size();
  if (n != 10 && n != 19 && n != 22 && n != 23 && n != 26) return false;
  // Only the start-up settings: year-month-day with '-'.
  if (!FixedFormsApply()) return false;
  const char* p = text.data();
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_month = 0;
  if (!ReadDigits(p, 4, year) || p[4] != '-' || !ReadDigits(p + 5, 2, month) || p[7] != '-' ||
      !ReadDigits(p + 8, 2, day_of_month)) {
    return false;
  }
  std::int32_t day = 0;
  if (!DayNumberOf(year, month, day_of_month, day)) return false;
  if (n == 10) {
    whole = {day, 0};
    return true;
  }
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  if (p[10] != ' ' || !ReadDigits(p + 11, 2, hour) || p[13] != ':' || !ReadDigits(p + 14, 2, minute) ||
      p[16] != ':' || !ReadDigits(p + 17, 2, second)) {
    return false;
  }
  std::uint16_t millisecond = 0;
  const bool has_milliseconds = n == 23 || n == 26;
  if (has_milliseconds && (p[19] != '.' || !ReadDigits(p + 20, 3, millisecond))) return false;
  if (n == 22 || n == 26) {
    // A mark behind the numbers, read as the general scanner reads it: the
    // configured marks and the English ones, letter case aside.
    const DateTextSettings& settings = Settings();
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
  std::int32_t of_day = 0;
  if (!MillisecondOfDay(hour, minute, second, millisecond, of_day)) return false;
  whole = {day, of_day};
  return true;
}

bool TakeFixedForm(std::string_view text, DateTimeParts& parts) noexcept {
  WholeDateTime whole{};
  if (!TakeFixedFormWhole(text, whole)) return false;
  parts = {true, static_cast<double>(whole.day), DayFractionOf(whole.millisecond)};
  return true;
}

}  // namespace sqlglean::NuvTime

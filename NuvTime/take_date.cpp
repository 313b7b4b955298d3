// Reading a date: the order of its numbers, the century window for short
// years, and the date itself.

#include "NuvTime/NuvTime.h"
#include "platform/clock.h"

namespace sqlglean::NuvTime {
namespace {

char FoldToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A year written with one or two digits becomes the one with those last
// digits from current year - 50 to current year + 49. The clock is read only
// here and for two-number dates, so fully written dates never depend on it.
int PlaceInCenturyWindow(int year) {
  const int c = platform::CurrentYear() - CenturyWindow;
  year += (c / 100) * 100;
  if (c > year) year += 100;
  return year;
}

}  // namespace

DateOrder DateOrderOf(std::string_view pattern) noexcept {
  for (const char c : pattern) {
    switch (FoldToUpper(c)) {
      case 'D':
        return DateOrder::DayMonthYear;
      case 'E':
      case 'Y':
        return DateOrder::YearMonthDay;
      case 'M':
        return DateOrder::MonthDayYear;
      default:
        break;
    }
  }
  return DateOrder::MonthDayYear;
}

ValueRead TakeDate(std::string_view text, std::size_t& pos) noexcept {
  constexpr ValueRead kFailed{false, 0.0};
  const DateTextSettings& settings = Settings();
  // Derived at every read, so a settings change takes effect at once.
  const DateOrder order = DateOrderOf(settings.ShortDateFmt);

  const NumberRead first = TakeNumber(text, pos);
  if (!first.ok || !TakeChar(text, pos, settings.DateSep)) return kFailed;
  const NumberRead second = TakeNumber(text, pos);
  if (!second.ok) return kFailed;

  int year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  if (TakeChar(text, pos, settings.DateSep)) {
    const NumberRead third = TakeNumber(text, pos);
    if (!third.ok) return kFailed;
    NumberRead year_read = third;
    switch (order) {
      case DateOrder::MonthDayYear:
        month = first.value;
        day = second.value;
        break;
      case DateOrder::DayMonthYear:
        month = second.value;
        day = first.value;
        break;
      case DateOrder::YearMonthDay:
        year_read = first;
        month = second.value;
        day = third.value;
        break;
    }
    year = year_read.digit_count <= 2 ? PlaceInCenturyWindow(year_read.value) : year_read.value;
  } else {
    // Month and day of the current year; the first number is the month
    // unless the day comes first ("7-14" is July 14th).
    year = platform::CurrentYear();
    if (order == DateOrder::DayMonthYear) {
      month = second.value;
      day = first.value;
    } else {
      month = first.value;
      day = second.value;
    }
  }
  // One separator right behind the date belongs to it ("2005-07-14 - 10:20").
  TakeChar(text, pos, settings.DateSep);
  SkipBlanks(text, pos);
  // The encoder takes 16-bit numbers; a year beyond them is out of range
  // either way.
  return DateToDayStamp(static_cast<std::uint16_t>(year), month, day);
}

}  // namespace sqlglean::NuvTime

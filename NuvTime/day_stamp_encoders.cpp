// Numbers to DayStamp parts: a date to its day number, a time of day to its
// fraction of a day.

#include "NuvTime/NuvTime.h"

namespace siebtidy::NuvTime {
namespace {

// The proleptic Gregorian rule, for every year from 1 to 9999.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

constexpr int kMillisecondsPerDay = 86'400'000;

// Days from 0001-01-01 (as day 1) to 1899-12-30, so 1899-12-30 is day 0.
constexpr int kDayZeroOffset = 693'594;

}  // namespace

ValueRead DateToDayStamp(std::uint16_t year, std::uint16_t month, std::uint16_t day) noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return {false, 0.0};
  if (day < 1 || day > DaysInMonth(year, month)) return {false, 0.0};
  // Days before each month in a common year; a leap day counts from March on.
  constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int day_of_year = day + kDaysBefore[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
  const int y = year - 1;
  // Whole-number arithmetic: at most about 3.65 million, exact in a double.
  const int days = y * 365 + y / 4 - y / 100 + y / 400 + day_of_year - kDayZeroOffset;
  return {true, static_cast<double>(days)};
}

ValueRead TimeToDayFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                            std::uint16_t millisecond) noexcept {
  if (hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000) return {false, 0.0};
  const int millisecond_of_day = hour * 3'600'000 + minute * 60'000 + second * 1'000 + millisecond;
  // One correctly rounded division, so every way of writing the same
  // rational (620/1440, 37200000/86400000) gives the same double.
  return {true, static_cast<double>(millisecond_of_day) / kMillisecondsPerDay};
}

}  // namespace siebtidy::NuvTime

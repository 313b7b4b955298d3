// Numbers to DayStamp parts: a date to its day number, a time of day to its
// fraction of a day.

#include "NuvTime/NuvTime.h"

namespace sqlglean::NuvTime {
namespace {

// The proleptic Gregorian rule, for every year from 1 to 9999. A multiple of
// 100 is one of 400 exactly when it is one of 16.
bool IsLeapYear(int year) { return (year & 3) == 0 && (year % 100 != 0 || (year & 15) == 0); }

constexpr int kMillisecondsPerDay = 86'400'000;

// Days from 0001-01-01 (as day 1) to 1899-12-30, so 1899-12-30 is day 0.
constexpr int kDayZeroOffset = 693'594;

}  // namespace

bool DayNumberOf(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                 std::int32_t& number) noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const bool leap = IsLeapYear(year);
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  // Days before each month in a common year; a leap day counts from March on.
  constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int day_of_year = day + kDaysBefore[month - 1] + (month > 2 && leap ? 1 : 0);
  const int y = year - 1;
  number = y * 365 + y / 4 - y / 100 + y / 400 + day_of_year - kDayZeroOffset;
  return true;
}

ValueRead DateToDayStamp(std::uint16_t year, std::uint16_t month, std::uint16_t day) noexcept {
  std::int32_t number = 0;
  if (!DayNumberOf(year, month, day, number)) return {false, 0.0};
  // At most about 3.65 million: exact in a double.
  return {true, static_cast<double>(number)};
}

bool MillisecondOfDay(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                      std::uint16_t millisecond, std::int32_t& of_day) noexcept {
  if (hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000) return false;
  of_day = hour * 3'600'000 + minute * 60'000 + second * 1'000 + millisecond;
  return true;
}

double DayFractionOf(std::int32_t millisecond_of_day) noexcept {
  // One correctly rounded division, so every way of writing the same
  // rational (620/1440, 37200000/86400000) gives the same double.
  return static_cast<double>(millisecond_of_day) / kMillisecondsPerDay;
}

ValueRead TimeToDayFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                            std::uint16_t millisecond) noexcept {
  std::int32_t of_day = 0;
  if (!MillisecondOfDay(hour, minute, second, millisecond, of_day)) return {false, 0.0};
  return {true, DayFractionOf(of_day)};
}

}  // namespace sqlglean::NuvTime

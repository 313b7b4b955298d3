// The practical floor for reading time stamps: a parser that knows exactly
// one form, "YYYY-MM-DD HH:MM:SS", checks its digits and ranges, and counts
// days with the civil-calendar formula. Anything more general pays for the
// forms it also accepts; this shows how much.
#ifndef SQLGLEAN_BENCH_PEERS_FIXED_FORMAT_PARSER_H_
#define SQLGLEAN_BENCH_PEERS_FIXED_FORMAT_PARSER_H_

#include <cstdint>

namespace sqlglean::bench {

// Days from 1970-01-01 to a proleptic Gregorian date: eras of 400 years
// from March, so February's length only touches the last day of an era year.
constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

namespace fixed_format_detail {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace fixed_format_detail

// Reads a NUL-terminated "YYYY-MM-DD HH:MM:SS"; false for any other text.
inline bool ParseFixedFormat(const char* text, std::int64_t& seconds) {
  using fixed_format_detail::IsDigit;
  using fixed_format_detail::Two;
  // Checked in order, so a shorter text stops at its NUL and nothing behind
  // it is read.
  constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
  for (int i = 0; i < 19; ++i) {
    if (kShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  if (text[19] != '\0') return false;
  const int year = Two(text) * 100 + Two(text + 2);
  const int month = Two(text + 5);
  const int day = Two(text + 8);
  const int hour = Two(text + 11);
  const int minute = Two(text + 14);
  const int second = Two(text + 17);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_PEERS_FIXED_FORMAT_PARSER_H_

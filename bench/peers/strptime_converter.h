// The C library's way to read the mixed stamps: strptime into a struct tm and
// timegm for the seconds (no time zone, as sqlglean counts). strptime has no
// milliseconds and takes AM/PM only together with a 12-hour field, so the
// forms are tried as a programmer would: the 24-hour form first, its
// milliseconds read by hand, then the AM/PM form, then the date alone.
#ifndef SQLGLEAN_BENCH_PEERS_STRPTIME_CONVERTER_H_
#define SQLGLEAN_BENCH_PEERS_STRPTIME_CONVERTER_H_

#include <cstdint>
#include <ctime>

#include "bench/peers/stamp_rounding.h"

namespace sqlglean::bench {

namespace strptime_detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ".ddd" and nothing after; the milliseconds on success.
inline bool ReadMilliseconds(const char* rest, int& milliseconds) {
  if (rest[0] != '.' || !IsDigit(rest[1]) || !IsDigit(rest[2]) || !IsDigit(rest[3]) ||
      rest[4] != '\0') {
    return false;
  }
  milliseconds = (rest[1] - '0') * 100 + (rest[2] - '0') * 10 + (rest[3] - '0');
  return true;
}

}  // namespace strptime_detail

inline bool StrptimeToSeconds(const char* text, std::int64_t& seconds) {
  std::tm tm{};
  int milliseconds = 0;
  const char* rest = strptime(text, "%Y-%m-%d %H:%M:%S", &tm);
  bool read =
      rest != nullptr && (*rest == '\0' || strptime_detail::ReadMilliseconds(rest, milliseconds));
  if (!read) {
    tm = std::tm{};
    rest = strptime(text, "%Y-%m-%d %I:%M:%S %p", &tm);
    read = rest != nullptr && *rest == '\0';
  }
  if (!read) {
    tm = std::tm{};
    rest = strptime(text, "%Y-%m-%d", &tm);
    read = rest != nullptr && *rest == '\0';
  }
  if (!read) return false;
  seconds = RoundedSeconds(static_cast<std::int64_t>(timegm(&tm)), milliseconds);
  return true;
}

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_PEERS_STRPTIME_CONVERTER_H_

// Howard Hinnant's date library (the model for C++20's std::chrono::parse)
// reading the mixed stamps: the formats are tried in turn on an input string
// stream, which the library needs; the stream is reused so that only the
// parsing is timed, not its construction. "%T" at millisecond precision takes
// the seconds with or without their fraction; the 12-hour form is read with
// "%r", since date 3.0.1 drops the PM of "%I:%M:%S %p".
#ifndef SQLGLEAN_BENCH_PEERS_DATE_PARSE_CONVERTER_H_
#define SQLGLEAN_BENCH_PEERS_DATE_PARSE_CONVERTER_H_

#include <date/date.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "bench/peers/stamp_rounding.h"

namespace sqlglean::bench {

namespace date_parse_detail {

template <typename TimePoint>
bool ReadWhole(std::istringstream& in, std::string_view stamp, const char* format,
               TimePoint& point) {
  in.clear();
  in.str(std::string(stamp));
  in >> date::parse(format, point);
  return !in.fail() && in.rdbuf()->sgetc() == std::char_traits<char>::eof();
}

}  // namespace date_parse_detail

inline bool DateParseToSeconds(std::string_view stamp, std::int64_t& seconds) {
  using std::chrono::milliseconds;
  thread_local std::istringstream in;
  date::sys_time<milliseconds> point;
  if (!date_parse_detail::ReadWhole(in, stamp, "%F %T", point) &&
      !date_parse_detail::ReadWhole(in, stamp, "%F %r", point)) {
    date::sys_days day;
    if (!date_parse_detail::ReadWhole(in, stamp, "%F", day)) return false;
    point = day;
  }
  const std::int64_t count = point.time_since_epoch().count();
  const std::int64_t whole = count >= 0 ? count / 1000 : -((-count + 999) / 1000);
  seconds = RoundedSeconds(whole, static_cast<int>(count - whole * 1000));
  return true;
}

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_PEERS_DATE_PARSE_CONVERTER_H_

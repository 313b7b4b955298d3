// The ways of turning a time stamp into seconds since 1970 that the
// benchmarks time side by side: sqlglean's three interfaces, the fixed-format
// floor and strptime + timegm. Each takes a view whose data() is also a C
// string (see StampBatch) and returns false when it cannot read the stamp.
// They are templates' arguments, not function pointers, so no converter pays
// for an indirect call the others avoid.
#ifndef SQLGLEAN_BENCH_DATE_CONVERTERS_H_
#define SQLGLEAN_BENCH_DATE_CONVERTERS_H_

#include <cstdint>
#include <string_view>

#include "bench/peers/fixed_format_parser.h"
#include "bench/peers/strptime_converter.h"
#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"

namespace sqlglean::bench {

// The C entry point: an unreadable stamp would end the process through the
// failure channel, so it is used only on stamps it reads. Its result is the
// low 32 bits of the count.
inline bool ConvertWithStrDateToSystemTime(std::string_view stamp, std::int64_t& seconds) {
  seconds = StrDateToSystemTime(stamp.data());
  return true;
}

inline bool ConvertWithTryStrDateToSystemTime(std::string_view stamp, std::int64_t& seconds) {
  return TryStrDateToSystemTime(stamp.data(), &seconds, nullptr, 0) != 0;
}

// The C++ interface; the only one that takes the length instead of a NUL.
inline bool ConvertWithDateTextToSeconds(std::string_view stamp, std::int64_t& seconds) {
  try {
    seconds = DateTextToSeconds(stamp);
    return true;
  } catch (const DateTextError&) {
    return false;
  }
}

inline bool ConvertWithFixedFormat(std::string_view stamp, std::int64_t& seconds) {
  return ParseFixedFormat(stamp.data(), seconds);
}

inline bool ConvertWithStrptime(std::string_view stamp, std::int64_t& seconds) {
  return StrptimeToSeconds(stamp.data(), seconds);
}

using DateConverter = bool (*)(std::string_view, std::int64_t&);

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_DATE_CONVERTERS_H_

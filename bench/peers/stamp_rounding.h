// sqlglean rounds a stamp's milliseconds to the nearest second, ties to even
// (10:30:01.500 gives 10:30:02, 10:30:00.500 gives 10:30:00). The peers read
// whole seconds and milliseconds apart; this puts them on the same count, so
// their results can be checked against sqlglean's.
#ifndef SQLGLEAN_BENCH_PEERS_STAMP_ROUNDING_H_
#define SQLGLEAN_BENCH_PEERS_STAMP_ROUNDING_H_

#include <cstdint>

namespace sqlglean::bench {

constexpr std::int64_t RoundedSeconds(std::int64_t whole_seconds, int milliseconds) {
  const bool up = milliseconds > 500 || (milliseconds == 500 && (whole_seconds & 1) != 0);
  return whole_seconds + (up ? 1 : 0);
}

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_PEERS_STAMP_ROUNDING_H_

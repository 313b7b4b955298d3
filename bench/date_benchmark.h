// The per-stamp timing loop shared by the date benchmarks and the peer
// comparison: one stamp an iteration, cycling through a batch, so the time
// reported is the time per stamp.
#ifndef SQLGLEAN_BENCH_DATE_BENCHMARK_H_
#define SQLGLEAN_BENCH_DATE_BENCHMARK_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/date_converters.h"

namespace sqlglean::bench {

template <DateConverter Convert>
void TimeDateConverter(benchmark::State& state, const std::vector<std::string_view>& stamps) {
  std::size_t i = 0;
  std::int64_t seconds = 0;
  for (auto _ : state) {
    if (!Convert(stamps[i], seconds)) {
      state.SkipWithError("a stamp of the batch was not read");
      break;
    }
    benchmark::DoNotOptimize(seconds);
    if (++i == stamps.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Registers "Date/<name>/<corpus>". `stamps` must outlive the run.
template <DateConverter Convert>
benchmark::internal::Benchmark* RegisterDateConverter(const std::string& name,
                                                      const std::string& corpus,
                                                      const std::vector<std::string_view>* stamps) {
  return benchmark::RegisterBenchmark(
      ("Date/" + name + "/" + corpus).c_str(),
      [stamps](benchmark::State& state) { TimeDateConverter<Convert>(state, *stamps); });
}

// The same loop, one function for every converter, each called through a
// pointer the compiler cannot see through: as a host calls an entry point
// it looked up, and as an outside harness times two readers side by side.
// No converter is inlined into the loop, so none gains from it.
inline void TimeDateConverterThroughPointer(benchmark::State& state,
                                            const std::vector<std::string_view>& stamps,
                                            DateConverter convert) {
  benchmark::DoNotOptimize(convert);
  std::size_t i = 0;
  std::int64_t seconds = 0;
  for (auto _ : state) {
    if (!convert(stamps[i], seconds)) {
      state.SkipWithError("a stamp of the batch was not read");
      break;
    }
    benchmark::DoNotOptimize(seconds);
    if (++i == stamps.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Registers "DateThroughPointer/<name>/<corpus>". `stamps` must outlive the run.
inline benchmark::internal::Benchmark* RegisterDateConverterThroughPointer(
    const std::string& name, const std::string& corpus, const std::vector<std::string_view>* stamps,
    DateConverter convert) {
  return benchmark::RegisterBenchmark(
      ("DateThroughPointer/" + name + "/" + corpus).c_str(),
      [stamps, convert](benchmark::State& state) { TimeDateConverterThroughPointer(state, *stamps, convert); });
}

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_DATE_BENCHMARK_H_

// The per-stamp timing loop shared by the date benchmarks and the peer
// comparison: one stamp an iteration, cycling through a batch, so the time
// reported is the time per stamp.
#ifndef SIEBTIDY_BENCH_DATE_BENCHMARK_H_
#define SIEBTIDY_BENCH_DATE_BENCHMARK_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/date_converters.h"

namespace siebtidy::bench {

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

}  // namespace siebtidy::bench

#endif  // SIEBTIDY_BENCH_DATE_BENCHMARK_H_

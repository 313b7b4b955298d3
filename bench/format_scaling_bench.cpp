// How the formatter's time grows with the select list: statements of 1,000
// to 1,000,000 distinct columns in scrambled order. Sorting makes the work
// n log n at best, so besides the time each run reports
//   per_nlog2n  time / (n * log2 n)   (flat when the growth is n log n)
//   per_column  time / n
// and the fitted n log n coefficient with its RMS at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "bench/corpus/log_corpus.h"
#include "sqlglean/sqlglean.hpp"

namespace {

const std::string& Statement(std::size_t columns) {
  // Made once per size: a million columns take longer to write than to tidy.
  static std::map<std::size_t, std::string> made;
  auto found = made.find(columns);
  if (found == made.end()) {
    found = made.emplace(columns, sqlglean::bench::WideStatement(columns)).first;
  }
  return found->second;
}

void BM_FormatColumns(benchmark::State& state) {
  const auto columns = static_cast<std::size_t>(state.range(0));
  const std::string& sql = Statement(columns);
  for (auto _ : state) benchmark::DoNotOptimize(sqlglean::FormatStatement(sql));
  const double n = static_cast<double>(columns);
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
  // An iteration-invariant rate, inverted: seconds per iteration divided by
  // the given amount.
  const auto per_iteration =
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
  state.counters["per_nlog2n"] = benchmark::Counter(n * std::log2(n), per_iteration);
  state.counters["per_column"] = benchmark::Counter(n, per_iteration);
}
BENCHMARK(BM_FormatColumns)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

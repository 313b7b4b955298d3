// Where the formatter's time goes on the multi-line log corpus: the steps of
// FormatStatementText run one after another on each statement, as the
// formatter runs them, with the clock read between them. Each run reports,
// per pass over the corpus, the milliseconds of each phase (`*_ms`) and its
// share of their sum (`*_pct`):
//   header_from  the header line dropped, FROM found, the guards (PlanStatement)
//   item_scan    the select list's items gathered (GatherLineItems)
//   keys         the batch prepared for ordering (platform::ColumnOrder): on
//                the ASCII path each column's class, else the ICU keys
//   sort         the members: sorted, repeats dropped (ColumnSet::Members)
//   layout       the rebuilt statement written (LayOutStatement)
//   release      the phase results freed
//   other        statements taken whole or reflowed from one line
// The clock costs well under 1% of a statement's time; BM_FormatLogCorpus in
// format_bench gives the time of the same work without it.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus/log_corpus.h"
#include "platform/collation.h"
#include "ssqlutils/ssqlutils.h"

namespace sqlglean::bench {
namespace {

using ssqlutils::StatementPlan;
using Clock = std::chrono::steady_clock;

enum Phase { kHeaderFrom, kItemScan, kKeys, kSort, kLayout, kRelease, kOther, kPhaseCount };
constexpr std::array<const char*, kPhaseCount> kPhaseNames = {
    "header_from", "item_scan", "keys", "sort", "layout", "release", "other"};

// The collation depends on the locale the environment names: the ASCII fast
// path serves C, POSIX, C.UTF-8, en_US and most others (see DEVELOPERS.md).
std::string CollationLocaleName() {
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::string(name) + "=" + value;
  }
  return "unset (C)";
}

void BM_FormatPhases(benchmark::State& state) {
  static const std::string corpus = LogCorpus(4 << 20, SelectLayout::kMultiLine);
  static const std::vector<std::string_view> statements = CorpusStatements(corpus);
  std::array<std::int64_t, kPhaseCount> nanoseconds{};
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    for (std::string_view statement : statements) {
      Clock::time_point start = Clock::now();
      auto lap = [&start, &nanoseconds](Phase phase) {
        const Clock::time_point now = Clock::now();
        nanoseconds[phase] += std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
        start = now;
      };
      const StatementPlan plan = ssqlutils::PlanStatement(statement);
      lap(kHeaderFrom);
      if (plan.kind != StatementPlan::Kind::kMultiLine) {
        const std::string whole = ssqlutils::FormatStatementText(statement);
        output_bytes += whole.size();
        benchmark::DoNotOptimize(whole.data());
        lap(kOther);
        continue;
      }
      {
        ssqlutils::ColumnSet columns;
        ssqlutils::GatherLineItems(plan.list.text, plan.first_break, columns);
        lap(kItemScan);
        const platform::ColumnOrder order(columns.Items());
        lap(kKeys);
        std::vector<std::string_view> members = columns.Members(order);
        lap(kSort);
        std::string result = ssqlutils::LayOutStatement(ssqlutils::MultiLineLead(plan), members,
                                                        ssqlutils::MultiLineTail(plan));
        output_bytes += result.size();
        benchmark::DoNotOptimize(result.data());
        lap(kLayout);
      }
      lap(kRelease);
    }
  }
  benchmark::DoNotOptimize(output_bytes);
  std::int64_t total = 0;
  for (std::int64_t phase : nanoseconds) total += phase;
  for (int phase = 0; phase < kPhaseCount; ++phase) {
    const double ns = static_cast<double>(nanoseconds[phase]);
    state.counters[std::string(kPhaseNames[phase]) + "_ms"] =
        benchmark::Counter(ns / 1e6, benchmark::Counter::kAvgIterations);
    state.counters[std::string(kPhaseNames[phase]) + "_pct"] =
        total > 0 ? 100.0 * ns / static_cast<double>(total) : 0.0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  state.SetLabel("collation locale " + CollationLocaleName());
}
BENCHMARK(BM_FormatPhases)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sqlglean::bench

// The statement formatter on realistic and on huge select lists.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus/log_corpus.h"
#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"

namespace {

// A statement as the SQL log writes it: a header line, SELECT, one column a
// line indented six spaces (some function calls, some repeats in another
// letter case), FROM and WHERE.
std::string LogStatement(int columns) {
  std::string sql = "SELECT statement with ID: 2B1F7C9D\r\nSELECT\r\n";
  for (int i = 0; i < columns; ++i) {
    // Appended piece by piece: GCC 12 warns falsely on chained operator+.
    sql += "      ";
    if (i % 17 == 5) {
      sql += "NVL(T";
      sql += std::to_string(i % 7);
      sql += ".X_ATTRIB_";
      sql += std::to_string(i);
      sql += ", 'N')";
    } else if (i % 23 == 9) {
      sql += 't';
      sql += std::to_string((i * 7) % 9);
      sql += ".row_id";
    } else {
      sql += 'T';
      sql += std::to_string((i * 7) % 9);
      sql += ".X_COLUMN_";
      sql += std::to_string((i * 7919) % 100003);
    }
    sql += i + 1 < columns ? ",\r\n" : "\r\n";
  }
  sql += "   FROM \r\n       CRMAPP.S_ORG_EXT T1\r\n"
         "      INNER JOIN CRMAPP.S_PARTY T2 ON T2.ROW_ID = T1.PAR_ROW_ID\r\n"
         "   WHERE \r\n      (T1.ROW_ID = :1)\r\n";
  return sql;
}

void BM_FormatRealistic60Columns(benchmark::State& state) {
  const std::string sql = LogStatement(60);
  for (auto _ : state) benchmark::DoNotOptimize(sqlglean::FormatStatement(sql));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sql.size()));
}
BENCHMARK(BM_FormatRealistic60Columns);

void BM_Format200000Columns(benchmark::State& state) {
  const std::string sql = LogStatement(200000);
  for (auto _ : state) benchmark::DoNotOptimize(sqlglean::FormatStatement(sql));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sql.size()));
}
BENCHMARK(BM_Format200000Columns)->Unit(benchmark::kMillisecond);

// A stretch of log: 4 MB of statements of 10 to 300 columns, formatted one
// after another as the command line does. Bytes are the log's bytes.
struct LogStretch {
  std::string text;
  std::vector<std::string_view> statements;
  explicit LogStretch(sqlglean::bench::SelectLayout layout)
      : text(sqlglean::bench::LogCorpus(4 << 20, layout)),
        statements(sqlglean::bench::CorpusStatements(text)) {}
};

void BM_FormatLogCorpus(benchmark::State& state, sqlglean::bench::SelectLayout layout) {
  static const LogStretch multi_line(sqlglean::bench::SelectLayout::kMultiLine);
  static const LogStretch single_line(sqlglean::bench::SelectLayout::kSingleLine);
  const LogStretch& stretch =
      layout == sqlglean::bench::SelectLayout::kMultiLine ? multi_line : single_line;
  for (auto _ : state) {
    for (std::string_view statement : stretch.statements) {
      benchmark::DoNotOptimize(sqlglean::FormatStatement(statement));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stretch.text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stretch.statements.size()));
}
BENCHMARK_CAPTURE(BM_FormatLogCorpus, multi_line, sqlglean::bench::SelectLayout::kMultiLine)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatLogCorpus, single_line, sqlglean::bench::SelectLayout::kSingleLine)
    ->Unit(benchmark::kMillisecond);

// The same stretches through the C entry point, as a host calls it: each
// statement in a buffer of its own with room for the tidied text (the call
// stores a NUL at the buffer's end, which leaves the statement as it is),
// one destination buffer for all.
struct LogBuffers {
  std::vector<std::vector<char>> sources;
  std::vector<char> destination;
  explicit LogBuffers(const LogStretch& stretch) {
    for (std::string_view statement : stretch.statements) {
      std::vector<char> buffer(2 * statement.size() + 64, '\0');
      std::memcpy(buffer.data(), statement.data(), statement.size());
      destination.resize(std::max(destination.size(), buffer.size()));
      sources.push_back(std::move(buffer));
    }
  }
};

void BM_FormatSiebSQLLogCorpus(benchmark::State& state, sqlglean::bench::SelectLayout layout) {
  static const LogStretch multi_line(sqlglean::bench::SelectLayout::kMultiLine);
  static const LogStretch single_line(sqlglean::bench::SelectLayout::kSingleLine);
  const LogStretch& stretch =
      layout == sqlglean::bench::SelectLayout::kMultiLine ? multi_line : single_line;
  LogBuffers buffers(stretch);
  for (auto _ : state) {
    for (std::vector<char>& source : buffers.sources) {
      const int32_t result = FormatSiebSQL(source.data(), buffers.destination.data(),
                                           static_cast<int32_t>(source.size()));
      if (result != 0) {
        state.SkipWithError("a tidied statement did not fit its buffer");
        return;
      }
      benchmark::DoNotOptimize(buffers.destination.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stretch.text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stretch.statements.size()));
}
BENCHMARK_CAPTURE(BM_FormatSiebSQLLogCorpus, multi_line, sqlglean::bench::SelectLayout::kMultiLine)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatSiebSQLLogCorpus, single_line, sqlglean::bench::SelectLayout::kSingleLine)
    ->Unit(benchmark::kMillisecond);

}  // namespace

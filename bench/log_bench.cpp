// The log command's parts on a generated server SQL log held in memory: how
// fast lines are cut and read into statements, and what tidying, JSON and
// inlining the binds add. bench/cli-bench.sh times the whole command.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus/sql_log.h"
#include "io/line_splitter.h"
#include "logprint/inline_binds.h"
#include "logprint/log_encoding.h"
#include "logprint/log_json.h"
#include "logprint/log_printer.h"
#include "logprint/log_text.h"
#include "sqlglean/sqlglean.hpp"
#include "sqllog/log_blocks.h"
#include "sqllog/log_joiner.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_stream.h"

namespace {

using sqlglean::sqllog::LogLineStream;
using sqlglean::sqllog::LogStatement;

// Built once, on first use, and shared by every benchmark here. The same options always give the
// same bytes, so runs can be compared.
const std::string& Log() {
  static const std::string log = [] {
    sqlglean::bench::SqlLogOptions options;
    // With no statement count, only `min_bytes` sets the length: statements are written until the
    // log is at least 32 << 20 = 33,554,432 bytes. The other options keep their defaults (CR LF
    // ends, a lead-in, the last statement cut short).
    options.statements = 0;
    options.min_bytes = std::size_t{32} << 20;
    return sqlglean::bench::SqlLogText(options);
  }();
  return log;
}

// Reads the whole log once and keeps the first statements, so the JSON and inlining benchmarks
// time their own work without the reading.
const std::vector<LogStatement>& Statements() {
  static const std::vector<LogStatement> statements = [] {
    struct Keep : sqlglean::sqllog::LogSink {
      std::vector<LogStatement> kept;
      void Statement(LogStatement&& statement) override {
        // Capped at 2000, and the rest are dropped, so the JSON and inlining loops do a fixed
        // amount of work whatever the log's length.
        if (kept.size() < 2000) kept.push_back(std::move(statement));
      }
      void Other(std::string_view, std::uint64_t, sqlglean::sqllog::OtherLine) override {}
    } keep;
    // The stream is given the name by pointer; being static, the string outlives this initializer.
    static const std::string name = "bench.log";
    LogLineStream stream(&name, keep);
    sqlglean::io::LineSplitter splitter;
    auto line = [&stream](std::string_view text, std::uint64_t number) { stream.Line(text, number); };
    // Push comes before Finish on the splitter, and both come before `stream.Finish()`, because
    // the splitter's last lines must reach the stream before the stream is closed.
    splitter.Push(Log(), line);
    splitter.Finish(line);
    stream.Finish();
    return keep.kept;
  }();
  return statements;
}

// Throws the statements away: the reading alone.
struct Discard : sqlglean::sqllog::LogSink {
  std::size_t statements = 0;
  // Only a count is kept, so the time is the reading alone.
  void Statement(LogStatement&&) override { ++statements; }
  void Other(std::string_view, std::uint64_t, sqlglean::sqllog::OtherLine) override {}
};

// Formats each statement as it arrives, on this thread.
struct Tidy : sqlglean::sqllog::LogSink {
  std::size_t bytes = 0;
  // The tidied sizes are summed so each formatter result is used.
  void Statement(LogStatement&& statement) override { bytes += sqlglean::FormatStatement(sqlglean::sqllog::Text(statement)).size(); }
  void Other(std::string_view, std::uint64_t, sqlglean::sqllog::OtherLine) override {}
};

// Only the cutting into lines: each line is counted and nothing else is done with it. A fresh
// splitter each iteration means no state carries over between passes.
void BM_CutLines(benchmark::State& state) {
  const std::string& log = Log();
  for (auto _ : state) {
    sqlglean::io::LineSplitter splitter;
    std::size_t lines = 0;
    auto count = [&lines](std::string_view, std::uint64_t) { ++lines; };
    splitter.Push(log, count);
    splitter.Finish(count);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_CutLines)->Unit(benchmark::kMillisecond);

// Builds a fresh sink, stream and splitter on every pass. The sink alone decides what happens to
// each statement, so BM_ReadLog and BM_ReadAndTidyLog differ only in the tidying.
template <typename Sink>
void ReadLog(benchmark::State& state) {
  const std::string& log = Log();
  const std::string name = "bench.log";
  for (auto _ : state) {
    Sink sink;
    LogLineStream stream(&name, sink);
    sqlglean::io::LineSplitter splitter;
    auto line = [&stream](std::string_view text, std::uint64_t number) { stream.Line(text, number); };
    splitter.Push(log, line);
    splitter.Finish(line);
    stream.Finish();
    // Keeps the sink's totals alive, so the reading cannot be optimised away.
    benchmark::DoNotOptimize(sink);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

// Lines into statements with binds and timings, one thread.
void BM_ReadLog(benchmark::State& state) { ReadLog<Discard>(state); }
BENCHMARK(BM_ReadLog)->Unit(benchmark::kMillisecond);

// The same and each statement tidied, one thread: the command's work on one core.
void BM_ReadAndTidyLog(benchmark::State& state) { ReadLog<Tidy>(state); }
BENCHMARK(BM_ReadAndTidyLog)->Unit(benchmark::kMillisecond);

// One block of 1 MiB read as a worker reads it: the share of the work that
// runs on all cores when a file is read in blocks.
void BM_ReadLogBlock(benchmark::State& state) {
  const std::string& log = Log();
  const std::string name = "bench.log";
  // Cuts the first MiB at the start of its last block, so the block ends on a block boundary;
  // bytes past `cut` are left out.
  const std::size_t cut = sqlglean::sqllog::LastBlockStart(std::string_view(log).substr(0, std::size_t{1} << 20), false);
  const std::string_view block = std::string_view(log).substr(0, cut);
  for (auto _ : state) {
    // The whole result is built and thrown away on each iteration.
    benchmark::DoNotOptimize(sqlglean::sqllog::ReadLogBlock(block, &name, false, false));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_ReadLogBlock)->Unit(benchmark::kMillisecond);

// The rest of a worker's work on that block: each statement tidied, and its
// listing written.
void BM_TidyAndWriteBlock(benchmark::State& state) {
  const std::string& log = Log();
  const std::string name = "bench.log";
  const std::size_t cut = sqlglean::sqllog::LastBlockStart(std::string_view(log).substr(0, std::size_t{1} << 20), false);
  const std::string_view block = std::string_view(log).substr(0, cut);
  for (auto _ : state) {
    // Reading the block and making room for the results are untimed, so only the tidying and, with
    // argument 1, the writing are measured.
    state.PauseTiming();
    sqlglean::sqllog::LogBlockResult result = sqlglean::sqllog::ReadLogBlock(block, &name, false, false);
    std::vector<sqlglean::logprint::PreparedStatement> prepared(result.statements.size());
    state.ResumeTiming();
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < result.statements.size(); ++k) {
      const LogStatement& statement = result.statements[k];
      sqlglean::logprint::PreparedStatement& made = prepared[k];
      made.sql = sqlglean::FormatStatement(sqlglean::sqllog::Text(statement));
      // Argument 0 tidies only; argument 1 also writes each statement's listing into
      // `made.output`, so the difference between the two runs is the writing.
      if (state.range(0) != 0) sqlglean::logprint::AppendStatementText(statement, made.sql, false, made.output);
      bytes += made.output.size() + made.sql.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  // The rate is counted in the block's input bytes, not in the bytes written.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_TidyAndWriteBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each statement is tidied once, before the loop, so only the JSON writing is timed. The converter
// reads the binds as windows-1252, the encoding the log writes them in.
void BM_StatementJson(benchmark::State& state) {
  const std::vector<LogStatement>& statements = Statements();
  std::vector<std::string> tidied;
  for (const LogStatement& statement : statements) tidied.push_back(sqlglean::FormatStatement(statement.text));
  sqlglean::logprint::Utf8Converter converter("windows-1252");
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    for (std::size_t k = 0; k < statements.size(); ++k) {
      sqlglean::logprint::AppendStatementJson(statements[k], tidied[k], tidied[k], converter, out);
    }
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * statements.size()));
  // Set once with the total across all iterations, so the reported rate is in JSON output bytes
  // rather than log bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_StatementJson)->Unit(benchmark::kMillisecond);

// Puts each statement's bind values into its already tidied text; the tidying is done before the
// loop and is not timed.
void BM_InlineBinds(benchmark::State& state) {
  const std::vector<LogStatement>& statements = Statements();
  std::vector<std::string> tidied;
  for (const LogStatement& statement : statements) tidied.push_back(sqlglean::FormatStatement(statement.text));
  for (auto _ : state) {
    for (std::size_t k = 0; k < statements.size(); ++k) {
      benchmark::DoNotOptimize(sqlglean::logprint::InlineBinds(tidied[k], statements[k]));
    }
  }
  // One item is one statement, so the rate is statements per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * statements.size()));
}
BENCHMARK(BM_InlineBinds)->Unit(benchmark::kMillisecond);

}  // namespace

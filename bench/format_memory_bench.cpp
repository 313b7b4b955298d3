// Peak heap of one formatter call against the size of its statement. This
// binary replaces the global operator new and delete to keep the bytes live
// and their high-water mark; the replacement reaches the shared library too,
// since its calls to operator new bind to the executable's definition. The
// bytes ICU allocates with malloc are not counted; plain ASCII statements,
// as these are, never reach ICU.
//
// Counters: input_bytes, peak_heap_bytes (the most the call held at once,
// above what was live before it), peak_per_input_byte (their ratio).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/corpus/log_corpus.h"
#include "sqlglean/sqlglean.h"
#include "sqlglean/sqlglean.hpp"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t usable = malloc_usable_size(block);
  const std::size_t live = live_bytes.fetch_add(usable, std::memory_order_relaxed) + usable;
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (live > peak && !peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  live_bytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}

// What the call held at most, above what was live when it started.
template <typename Call>
std::size_t PeakAbove(Call&& call) {
  const std::size_t before = live_bytes.load(std::memory_order_relaxed);
  peak_bytes.store(before, std::memory_order_relaxed);
  call();
  return peak_bytes.load(std::memory_order_relaxed) - before;
}

void Report(benchmark::State& state, std::size_t input, std::size_t peak) {
  state.counters["input_bytes"] = static_cast<double>(input);
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(input);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input));
}

std::string RealisticStatement() {
  sqlglean::bench::CorpusRandom random(sqlglean::bench::kCorpusSeed);
  std::string sql;
  sqlglean::bench::AppendLogStatement(random, 300, sqlglean::bench::SelectLayout::kMultiLine, sql);
  return sql;
}

// The benchmarks' argument: kRealistic, or the number of distinct columns.
constexpr int kRealistic = 0;

std::string Input(std::int64_t argument) {
  return argument == kRealistic
             ? RealisticStatement()
             : sqlglean::bench::WideStatement(static_cast<std::size_t>(argument));
}

// The C++ interface: the result string is part of what the call holds.
void BM_PeakHeapFormatStatement(benchmark::State& state) {
  const std::string sql = Input(state.range(0));
  std::size_t peak = 0;
  for (auto _ : state) {
    peak = PeakAbove([&] { benchmark::DoNotOptimize(sqlglean::FormatStatement(sql)); });
  }
  Report(state, sql.size(), peak);
}

// The C interface: the caller's buffers are not counted, the library's copy
// of the text and its working memory are.
void BM_PeakHeapFormatSiebSQL(benchmark::State& state) {
  const std::string sql = Input(state.range(0));
  const auto size = static_cast<std::int32_t>(sql.size() * 2 + 1024);
  std::vector<char> src(static_cast<std::size_t>(size));
  std::vector<char> dest(static_cast<std::size_t>(size));
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();  // FormatSiebSQL writes into src: give it the text afresh
    std::copy(sql.begin(), sql.end(), src.begin());
    src[sql.size()] = '\0';
    state.ResumeTiming();
    peak =
        PeakAbove([&] { benchmark::DoNotOptimize(FormatSiebSQL(src.data(), dest.data(), size)); });
  }
  Report(state, sql.size(), peak);
}

// A realistic statement of 300 columns, then 200,000 and 1,000,000 columns.
BENCHMARK(BM_PeakHeapFormatStatement)
    ->Arg(kRealistic)
    ->Arg(200000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakHeapFormatSiebSQL)
    ->Arg(kRealistic)
    ->Arg(200000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

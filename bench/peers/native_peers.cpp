// The in-process half of the peer comparison: sqlglean's formatter on the
// statement corpora, and every C and C++ way of reading time stamps on the
// stamp corpora, timed by one Google Benchmark run so that all figures come
// from the same process on the same machine. Built and run by run-peers.sh.
//
//   native_peers --statements=FILE --single-line=FILE --stamps-mixed=FILE
//                --stamps-plain=FILE [benchmark flags]
//
// Each date benchmark carries a counter "agree": the share of the corpus on
// which that converter gives the same count as sqlglean's C++ interface
// (StrDateToSystemTime is compared on the low 32 bits it returns).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus/log_corpus.h"
#include "bench/date_benchmark.h"
#include "bench/peers/date_parse_converter.h"
#include "sqlglean/sqlglean.hpp"

namespace sqlglean::bench {
namespace {

bool ConvertWithDateParse(std::string_view stamp, std::int64_t& seconds) {
  return DateParseToSeconds(stamp, seconds);
}

bool ReadFile(const std::string& path, std::string& content) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream buffer;
  buffer << file.rdbuf();
  content = buffer.str();
  return true;
}

struct Statements {
  std::string text;
  std::vector<std::string_view> each;
};

void TimeFormatter(benchmark::State& state, const Statements& corpus) {
  for (auto _ : state) {
    for (std::string_view statement : corpus.each) {
      benchmark::DoNotOptimize(FormatStatement(statement));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.each.size()));
}

// The share of stamps on which `Convert` agrees with the C++ interface.
template <DateConverter Convert>
double Agreement(const std::vector<std::string_view>& stamps, bool low_32_bits) {
  std::size_t same = 0;
  for (std::string_view stamp : stamps) {
    std::int64_t expected = 0;
    std::int64_t got = 0;
    if (!ConvertWithDateTextToSeconds(stamp, expected) || !Convert(stamp, got)) continue;
    if (low_32_bits) expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(expected));
    if (got == expected) ++same;
  }
  return stamps.empty() ? 0.0 : static_cast<double>(same) / static_cast<double>(stamps.size());
}

template <DateConverter Convert>
void RegisterWithAgreement(const std::string& name, const std::string& corpus,
                           const std::vector<std::string_view>* stamps, bool low_32_bits = false) {
  const double agree = Agreement<Convert>(*stamps, low_32_bits);
  RegisterDateConverter<Convert>(name, corpus, stamps);
  // Registered benchmarks cannot take a counter from outside; the agreement
  // goes out as a context line that run-peers.sh reads.
  benchmark::AddCustomContext("agree/Date/" + name + "/" + corpus, std::to_string(agree));
}

}  // namespace
}  // namespace sqlglean::bench

int main(int argc, char** argv) {
  using namespace sqlglean::bench;
  benchmark::Initialize(&argc, argv);
  std::map<std::string, std::string> paths;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool ours = false;
    for (const char* name : {"statements", "single-line", "stamps-mixed", "stamps-plain"}) {
      const std::string prefix = std::string("--") + name + "=";
      if (arg.starts_with(prefix)) {
        paths[name] = std::string(arg.substr(prefix.size()));
        ours = true;
      }
    }
    if (!ours) argv[kept++] = argv[i];
  }
  argc = kept;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (paths.size() != 4) {
    std::fputs(
        "usage: native_peers --statements=FILE --single-line=FILE --stamps-mixed=FILE "
        "--stamps-plain=FILE [benchmark flags]\n",
        stderr);
    return 2;
  }

  static Statements multi_line;
  static Statements single_line;
  std::string mixed_lines;
  std::string plain_lines;
  if (!ReadFile(paths["statements"], multi_line.text) ||
      !ReadFile(paths["single-line"], single_line.text) ||
      !ReadFile(paths["stamps-mixed"], mixed_lines) ||
      !ReadFile(paths["stamps-plain"], plain_lines)) {
    std::fputs("native_peers: cannot read a corpus file\n", stderr);
    return 1;
  }
  multi_line.each = CorpusStatements(multi_line.text);
  single_line.each = CorpusStatements(single_line.text);
  static const StampBatch mixed = StampBatchFromLines(std::move(mixed_lines));
  static const StampBatch plain = StampBatchFromLines(std::move(plain_lines));

  benchmark::RegisterBenchmark("Format/sqlglean/multi-line", [](benchmark::State& state) {
    TimeFormatter(state, multi_line);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Format/sqlglean/single-line", [](benchmark::State& state) {
    TimeFormatter(state, single_line);
  })->Unit(benchmark::kMillisecond);
  for (const auto& [corpus, batch] : {std::pair{"mixed", &mixed}, std::pair{"plain", &plain}}) {
    const auto* stamps = &batch->views;
    RegisterWithAgreement<ConvertWithStrDateToSystemTime>("StrDateToSystemTime", corpus, stamps,
                                                          true);
    RegisterWithAgreement<ConvertWithTryStrDateToSystemTime>("TryStrDateToSystemTime", corpus,
                                                             stamps);
    RegisterWithAgreement<ConvertWithDateTextToSeconds>("DateTextToSeconds", corpus, stamps);
    RegisterWithAgreement<ConvertWithStrptime>("strptime_timegm", corpus, stamps);
    RegisterWithAgreement<ConvertWithDateParse>("date_parse", corpus, stamps);
  }
  RegisterWithAgreement<ConvertWithFixedFormat>("fixed_format_floor", "plain", &plain.views);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// library_rate: the library's own one-core rate over the statements of a
// file, for the command-line timing to set `sqlglean format --jobs 1`
// against in one run: what the command adds to the formatter (reading,
// splitting, writing).
//
//   library_rate FILE [RUNS]        (RUNS: 5 by default)
//
// The file is read and split into statements first (untimed); each
// statement is put in a buffer of its own with room for the tidied text, as a
// host calls FormatSiebSQL, and one destination buffer serves them all. Each
// run formats every statement once, in file order; the output is the median
// run's wall time in seconds, then the fastest, then the statement count.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus/log_corpus.h"
#include "sqlglean/sqlglean.h"

namespace {

bool ReadFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: library_rate FILE [RUNS]\n", stderr);
    return 2;
  }
  const int runs = argc == 3 ? std::atoi(argv[2]) : 5;
  if (runs <= 0) {
    std::fputs("library_rate: RUNS must be a positive number\n", stderr);
    return 2;
  }
  std::string text;
  if (!ReadFile(argv[1], text)) {
    std::fprintf(stderr, "library_rate: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::string_view> statements = sqlglean::bench::CorpusStatements(text);

  // One block for all source buffers, laid out in file order as the
  // command line meets them.
  std::vector<std::size_t> offsets;
  std::size_t total = 0;
  std::size_t largest = 0;
  for (std::string_view statement : statements) {
    const std::size_t room = 2 * statement.size() + 64;
    offsets.push_back(total);
    total += room;
    largest = std::max(largest, room);
  }
  std::vector<char> sources(total, '\0');
  std::vector<char> destination(largest, '\0');
  for (std::size_t k = 0; k < statements.size(); ++k) {
    std::memcpy(sources.data() + offsets[k], statements[k].data(), statements[k].size());
  }
  text = std::string();

  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < statements.size(); ++k) {
      const auto size = static_cast<int32_t>(2 * statements[k].size() + 64);
      if (FormatSiebSQL(sources.data() + offsets[k], destination.data(), size) != 0) {
        std::fputs("library_rate: a tidied statement did not fit its buffer\n", stderr);
        return 1;
      }
    }
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  const std::size_t middle = seconds.size() / 2;
  const double median = seconds.size() % 2 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
  std::printf("%.6f %.6f %zu\n", median, seconds.front(), statements.size());
  return 0;
}

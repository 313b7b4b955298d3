// Generated benchmark inputs laid out as the CRM server logs write them: SQL
// statements as the SQL log copies them, and time stamps. The benchmarks, the
// command-line timing and the peer comparison all draw from here, so every
// tool is measured on the same text. Generation is deterministic: the same
// arguments give the same bytes on every machine and build.
#ifndef SQLGLEAN_BENCH_CORPUS_LOG_CORPUS_H_
#define SQLGLEAN_BENCH_CORPUS_LOG_CORPUS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sqlglean::bench {

inline constexpr std::uint64_t kCorpusSeed = 20050714;

// splitmix64: small, fast and identical everywhere, unlike std:: engines'
// distributions.
class CorpusRandom {
 public:
  explicit CorpusRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [0, n); n must be positive.
  int Below(int n);
  // Uniform in [low, high].
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  std::uint64_t state_;
};

// How the select list is written: one column a line indented six spaces
// (what the log writes for most statements), or all on the SELECT line.
enum class SelectLayout { kMultiLine, kSingleLine };

// Appends one logged statement: the header line, SELECT, `columns` items
// (mostly Tn.COLUMN, some function calls, some repeats in another letter case,
// in the multi-line layout some calls broken over two lines), FROM with joins,
// WHERE and now and then ORDER BY. Line ends are CR LF.
void AppendLogStatement(CorpusRandom& random, int columns, SelectLayout layout, std::string& out);

// Statements of 10 to 300 columns (most near the low end) until the corpus
// holds at least `bytes` bytes.
std::string LogCorpus(std::size_t bytes, SelectLayout layout, std::uint64_t seed = kCorpusSeed);

// One statement whose select list holds `columns` distinct columns, one a
// line, in scrambled order: about 25 bytes a column.
std::string WideStatement(std::size_t columns);

// The stamps a log holds: kMixed is 70% "YYYY-MM-DD HH:MM:SS", 15% with
// milliseconds, 10% with a 12-hour time and AM/PM, 5% a date alone; kPlain is
// the first form only. Years 1990 to 2037.
enum class StampMix { kMixed, kPlain };

// `count` stamps, one a line (LF).
std::string Stamps(std::size_t count, StampMix mix, std::uint64_t seed = kCorpusSeed);

// Stamps kept end to end with a NUL behind each, so each is both a C string
// and a view; the vectors point into `text`.
struct StampBatch {
  std::string text;
  std::vector<const char*> c_strings;
  std::vector<std::string_view> views;
};

// One stamp a line, LF or CR LF, as Stamps() writes or a file holds them.
StampBatch StampBatchFromLines(std::string lines);

inline StampBatch MakeStampBatch(std::size_t count, StampMix mix,
                                 std::uint64_t seed = kCorpusSeed) {
  return StampBatchFromLines(Stamps(count, mix, seed));
}

// The statements of a corpus: each starts at a line holding "statement with
// ID" and runs to the next such line. The views point into `corpus`.
std::vector<std::string_view> CorpusStatements(std::string_view corpus);

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_CORPUS_LOG_CORPUS_H_

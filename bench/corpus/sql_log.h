// Generated server SQL logs, as the CRM server writes them, with a record of
// what was written: every statement's header line, kind, id, stamp, bind
// values, timings and text, and what each line is. The log command's tests
// compare what it reads against this record; the benchmarks time it on the
// same logs. Deterministic: the same options give the same bytes everywhere.
#ifndef SQLGLEAN_BENCH_CORPUS_SQL_LOG_H_
#define SQLGLEAN_BENCH_CORPUS_SQL_LOG_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sqlglean::bench {

enum class LineEnds { kCrLf, kLf, kCr, kMixed };

struct SqlLogOptions {
  std::size_t statements = 1000;
  std::size_t min_bytes = 0;  // go on past `statements` until the log is this long
  std::uint64_t seed = 20050714;
  LineEnds line_ends = LineEnds::kCrLf;
  // Lines before the first record, as in a log that starts mid-statement.
  bool lead_in = true;
  // The log ends inside the last statement's text, without its timings.
  bool cut_last = true;
};

// What a line was written as; the same four uses the log reader tells apart.
enum class WrittenLine : std::uint8_t { kStatement, kBind, kTiming, kOther };

struct WrittenStatement {
  std::uint64_t line = 0;  // of its header, from 1
  std::string kind;
  std::string id;
  std::string stamp;
  std::int64_t seconds = 0;  // the stamp as seconds since 1970, worked out here
  std::vector<std::optional<std::string>> binds;       // bytes as written (windows-1252)
  std::vector<std::optional<std::string>> binds_utf8;  // the same values in UTF-8
  std::vector<std::pair<std::string, std::int64_t>> times;  // phase, nanoseconds, first appearance order
  std::int64_t cost_nanoseconds = 0;
  std::string text;  // the header message and its lines, CR LF between, no blank lines at the end
};

struct WrittenLog {
  std::vector<WrittenStatement> statements;  // in header order
  std::vector<WrittenLine> lines;            // one per line
  std::uint64_t records = 0;
  std::uint64_t unmatched_timings = 0;  // timing lines naming no statement
  std::uint64_t unmatched_binds = 0;    // bind lines before any statement
};

// Writes a log piece by piece through `write`, and what it wrote into
// `written` when given.
void WriteSqlLog(const SqlLogOptions& options, const std::function<void(std::string_view)>& write,
                 WrittenLog* written = nullptr);

// The whole log as one text.
std::string SqlLogText(const SqlLogOptions& options, WrittenLog* written = nullptr);

}  // namespace sqlglean::bench

#endif  // SQLGLEAN_BENCH_CORPUS_SQL_LOG_H_

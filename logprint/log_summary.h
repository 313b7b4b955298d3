// Statements grouped by their tidied text, as people rank the costs of a log:
// how often each ran, its total, mean and largest cost, and where it first
// appeared.
#ifndef SQLGLEAN_LOGPRINT_LOG_SUMMARY_H_
#define SQLGLEAN_LOGPRINT_LOG_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/output.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

struct SummaryRow {
  std::string sql;  // the tidied text, placeholders as they are
  std::string kind;
  std::uint64_t count = 0;
  std::int64_t total_nanoseconds = 0;
  std::int64_t max_nanoseconds = 0;
  const std::string* file = nullptr;  // where it first appeared
  std::uint64_t line = 0;
  std::uint64_t first = 0;  // the order it first appeared in

  std::int64_t mean_nanoseconds() const {
    return count == 0 ? 0 : static_cast<std::int64_t>(total_nanoseconds / static_cast<std::int64_t>(count));
  }
};

// One row per distinct tidied text; the only part of the log command whose
// memory grows with the log (with the number of distinct statements).
class LogSummary {
 public:
  // `hash` is SummaryHash(sql), worked out where the text was made.
  void Add(const sqllog::LogStatement& statement, std::string_view sql, std::size_t hash);

  // Costliest total first; equal totals in the order they first appeared.
  std::vector<const SummaryRow*> Ranked() const;

  std::size_t size() const { return rows_.size(); }
  std::uint64_t statements() const { return statements_; }
  std::int64_t total_nanoseconds() const { return total_nanoseconds_; }

 private:
  std::deque<SummaryRow> rows_;
  std::unordered_multimap<std::size_t, std::size_t> by_hash_;  // hash to row index
  std::uint64_t statements_ = 0;
  std::int64_t total_nanoseconds_ = 0;
};

std::size_t SummaryHash(std::string_view sql);

// The summary as text: a ranked table, each row's statement, then the
// counts of the log's lines. Every line is an SQL comment but the
// statements. At most `limit` rows (0: all). Written to `sink` a piece at a
// time as it is made: the text is never held whole, only the ranked rows.
// False when a write failed (nothing more is written then).
bool WriteSummaryText(const LogSummary& summary, const sqllog::LogCounts& counts, std::size_t limit, bool lf,
                      io::OutputSink& sink);
// The same, appended to `out`.
void AppendSummaryText(const LogSummary& summary, const sqllog::LogCounts& counts, std::size_t limit, bool lf,
                       std::string& out);

// The counts as comment lines: lines by use, records, statements.
void AppendCountsText(const sqllog::LogCounts& counts, bool lf, std::string& out);

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_SUMMARY_H_

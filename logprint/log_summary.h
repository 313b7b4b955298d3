// Statements grouped, as people rank the costs of a log: by their shape (the
// fingerprint of the tidied text), by the tidied text itself, by the first
// table or by session; how often each group ran, the distribution of its
// costs, and where it first appeared.
#ifndef SQLGLEAN_LOGPRINT_LOG_SUMMARY_H_
#define SQLGLEAN_LOGPRINT_LOG_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/output.h"
#include "sqllog/cost_distribution.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

// What statements are grouped by (--group).
enum class GroupBy { kFingerprint, kExact, kTable, kSession };

// "fingerprint", "exact", "table", "session": the option's values.
std::string_view GroupByName(GroupBy by);
// The grouping an option's value names, if any.
std::optional<GroupBy> ParseGroupBy(std::string_view name);
// The grouping as the summary's heading says it: "by shape", "by text", ...
std::string_view GroupByWords(GroupBy by);

// The group of statements with no table, and of those with no session.
inline constexpr std::string_view kNoTable = "(no table)";
inline constexpr std::string_view kNoSession = "(no session)";

struct SummaryRow {
  std::string key;  // what its statements share: fingerprint, tidied text, table or session
  std::string sql;  // the tidied text of its costliest statement (the first of equals)
  std::int64_t sql_cost = 0;  // that statement's cost
  std::string kind;
  sqllog::CostDistribution costs;
  const std::string* file = nullptr;  // where it first appeared
  std::uint64_t line = 0;
  std::uint64_t first = 0;  // the order it first appeared in

  std::uint64_t count() const { return costs.count(); }
  std::int64_t total_nanoseconds() const { return costs.total(); }
  std::int64_t max_nanoseconds() const { return costs.max(); }
  std::int64_t mean_nanoseconds() const { return costs.mean(); }
};

// One row per group; the only part of the log command whose memory grows
// with the log (with the number of groups: a group's costs are held as
// counts of distinct values, CostDistribution).
class LogSummary {
 public:
  explicit LogSummary(GroupBy by = GroupBy::kExact) : by_(by) {}
  GroupBy by() const { return by_; }

  // `key` is what groups it (GroupBy), `hash` SummaryHash(key), worked out
  // where the text was made. The row it went to.
  std::size_t Add(const sqllog::LogStatement& statement, std::string_view sql, std::string_view key,
                  std::size_t hash);
  // Grouped by the tidied text itself.
  std::size_t Add(const sqllog::LogStatement& statement, std::string_view sql, std::size_t hash) {
    return Add(statement, sql, sql, hash);
  }
  // A statement added to row `row` at cost `was` costs `now` (a timing came
  // after it was added); `sql` is its tidied text.
  void Move(std::size_t row, std::int64_t was, std::int64_t now, std::string_view sql);

  // Costliest total first; equal totals in the order they first appeared.
  std::vector<const SummaryRow*> Ranked() const;

  std::size_t size() const { return rows_.size(); }
  std::uint64_t statements() const { return statements_; }
  std::int64_t total_nanoseconds() const { return total_nanoseconds_; }

 private:
  GroupBy by_;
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

/*
 * Groups a log's statements into summary rows and writes them as a ranked text report.
 * LogSummary::Add finds a row through a multimap from hash to row index, confirms it by key, and
 * folds the statement's cost into that row's CostDistribution. Move later replaces a cost already
 * added. WriteSummaryText ranks the rows and sizes the columns from the rows it will show. It
 * writes the table, then each row's notes and statement, then the log's counts, calling the
 * writer's Pass after each row and stopping with false when that fails.
 */
#include "logprint/log_summary.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "io/line_ends.h"
#include "logprint/log_text.h"

namespace sqlglean::logprint {

using sqllog::LogCounts;
using sqllog::LogStatement;
using sqllog::OtherLine;

using io::AppendWithLineEnds;

// Add looks for a row only among entries filed under the hash it is given. A hash not made by this
// function would never match, and the same key would get a second row.
std::size_t SummaryHash(std::string_view sql) { return std::hash<std::string_view>{}(sql); }

std::string_view GroupByName(GroupBy by) {
  switch (by) {
    case GroupBy::kFingerprint: return "fingerprint";
    case GroupBy::kExact: return "exact";
    case GroupBy::kTable: return "table";
    case GroupBy::kSession: return "session";
  }
  // Reached only for a value outside the enum's four cases.
  return "";
}

// Tries each grouping in turn against its option name; a name matching none gives nullopt.
std::optional<GroupBy> ParseGroupBy(std::string_view name) {
  for (GroupBy by : {GroupBy::kFingerprint, GroupBy::kExact, GroupBy::kTable, GroupBy::kSession}) {
    if (name == GroupByName(by)) return by;
  }
  return std::nullopt;
}

std::string_view GroupByWords(GroupBy by) {
  switch (by) {
    case GroupBy::kFingerprint: return "by shape";
    case GroupBy::kExact: return "by text";
    case GroupBy::kTable: return "by table";
    case GroupBy::kSession: return "by session";
  }
  return "";
}

std::size_t LogSummary::Add(const LogStatement& statement, std::string_view sql, std::string_view key,
                            std::size_t hash) {
  // Every statement is counted and added to the grand total, whether it joins an existing row or
  // starts a new one.
  ++statements_;
  total_nanoseconds_ = sqllog::AddNanoseconds(total_nanoseconds_, statement.cost_nanoseconds);
  // rows_.size() stands for "no row yet" until the search below finds the key.
  std::size_t index = rows_.size();
  // Equal hashes can belong to different keys, so each candidate row's key is compared before it
  // is taken.
  for (auto [at, end] = by_hash_.equal_range(hash); at != end; ++at) {
    if (rows_[at->second].key == key) {
      index = at->second;
      break;
    }
  }
  // A new row records where the statement appeared, and its position as `first`. sql_cost starts
  // at this cost, so the check below does not replace the text with an equal one.
  if (index == rows_.size()) {
    by_hash_.emplace(hash, rows_.size());
    SummaryRow& row = rows_.emplace_back();
    row.key = key;
    row.sql = sql;
    row.sql_cost = statement.cost_nanoseconds;
    row.kind = statement.kind;
    row.file = statement.file;
    row.line = statement.line;
    row.first = index;
  }
  // rows_ is a deque, so emplace_back leaves references to earlier rows valid.
  SummaryRow& row = rows_[index];
  row.costs.Add(statement.cost_nanoseconds);
  // The comparison is strict, so among equally costly statements the first one's text is kept.
  if (statement.cost_nanoseconds > row.sql_cost) {
    row.sql = sql;
    row.sql_cost = statement.cost_nanoseconds;
  }
  return index;
}

void LogSummary::Move(std::size_t index, std::int64_t was, std::int64_t now, std::string_view sql) {
  // An unknown row, or a `was` cost the row does not hold, leaves everything unchanged.
  if (index >= rows_.size()) return;
  SummaryRow& row = rows_[index];
  if (!row.costs.Remove(was)) return;
  row.costs.Add(now);
  // A grand total already at INT64_MAX is left there. Otherwise `was` is taken out and `now`
  // added. For example, a total of 50 with was 10 and now 30 becomes 70.
  if (total_nanoseconds_ != INT64_MAX) total_nanoseconds_ = sqllog::AddNanoseconds(total_nanoseconds_ - was, now);
  // The row's text changes only when `now` beats its highest recorded cost.
  if (now > row.sql_cost) {
    row.sql = sql;
    row.sql_cost = now;
  }
}

std::vector<const SummaryRow*> LogSummary::Ranked() const {
  std::vector<const SummaryRow*> ranked;
  ranked.reserve(rows_.size());
  for (const SummaryRow& row : rows_) ranked.push_back(&row);
  // stable_sort keeps rows_ order, which is first-appearance order, for equal totals. Rows with
  // totals 5, 9 and 5 rank as the 9, then the first 5, then the second.
  std::stable_sort(ranked.begin(), ranked.end(), [](const SummaryRow* a, const SummaryRow* b) {
    return a->total_nanoseconds() > b->total_nanoseconds();
  });
  return ranked;
}

namespace {

std::string RowLocation(const SummaryRow& row) {
  std::string location;
  // The file name is escaped as comment text, and a row with no file shows "-".
  AppendCommentText(location, row.file != nullptr ? std::string_view(*row.file) : std::string_view("-"));
  return location + ":" + std::to_string(row.line);
}

void AppendLine(std::string& out, std::string_view line, bool lf) {
  out += line;
  out += lf ? "\n" : "\r\n";
}

}  // namespace

void AppendCountsText(const LogCounts& counts, bool lf, std::string& out) {
  const auto& other = counts.other_by_kind;
  auto number = [](std::uint64_t n) { return std::to_string(n); };
  // Echoed binds are named only where a log has them.
  auto echoed = [&number](std::uint64_t n) { return n == 0 ? std::string() : ", echoed binds " + number(n); };
  AppendLine(out,
             "-- lines: " + number(counts.lines) + " (statement text " + number(counts.statement_lines) +
                 ", binds " + number(counts.bind_lines) + echoed(counts.bind_echo_lines) + ", timings " +
                 number(counts.timing_lines) + ", other " + number(counts.other_lines) + ")",
             lf);
  // Records of kinds not named above are what remains of the total. If the named counts exceed it
  // (records 10, named 12), 0 is shown instead of a wrapped number.
  const std::uint64_t told = counts.statement_records + counts.bind_records + counts.bind_echo_records +
                             counts.timing_records;
  const std::uint64_t other_records = counts.records > told ? counts.records - told : 0;
  AppendLine(out,
             "-- records: " + number(counts.records) + " (statements " + number(counts.statement_records) +
                 ", binds " + number(counts.bind_records) + echoed(counts.bind_echo_records) + ", timings " +
                 number(counts.timing_records) + ", other " + number(other_records) + ")",
             lf);
  // other_by_kind is indexed by the OtherLine value cast to int.
  AppendLine(out,
             "-- other lines: " + number(counts.other_lines) + " (before the first record " +
                 number(other[static_cast<int>(OtherLine::kBeforeFirstRecord)]) + ", other records " +
                 number(other[static_cast<int>(OtherLine::kRecord)]) + ", lines continuing them " +
                 number(other[static_cast<int>(OtherLine::kContinuation)]) + ", timings reaching no statement " +
                 number(other[static_cast<int>(OtherLine::kUnmatchedTiming)]) + ", binds before any statement " +
                 number(other[static_cast<int>(OtherLine::kUnmatchedBind)]) + "); sqlglean log --other prints them",
             lf);
}

namespace {

// The table's columns: as wide as they always were, wider only where a
// number would overflow its column, so that the rows still line up.
struct SummaryColumns {
  // The default widths of each column in characters. ColumnsFor only widens them.
  int rank = 5;
  int count = 8;
  int total = 12;
  int mean = 12;
  int min = 10;
  int median = 10;
  int p95 = 10;
  int p99 = 10;
  int max = 12;
  int spread = 10;
};

// The spread in seconds, rounded as the mean is.
std::string SpreadText(const SummaryRow& row) {
  // The standard deviation is rounded to whole nanoseconds before it is shown.
  return RoundedSecondsText(static_cast<std::int64_t>(std::llround(row.costs.StandardDeviation())));
}

// A row's numbers as the table shows them, in its columns' order.
std::vector<std::string> RowNumbers(const SummaryRow& row) {
  // The order here must match NumberColumns and the table's heading labels: ColumnsFor and
  // AppendTableLine pair them by index.
  return {std::to_string(row.count()),
          SecondsText(row.total_nanoseconds()),
          RoundedSecondsText(row.mean_nanoseconds()),
          SecondsText(row.costs.min()),
          SecondsText(row.costs.Percentile(50)),
          SecondsText(row.costs.Percentile(95)),
          SecondsText(row.costs.Percentile(99)),
          SecondsText(row.max_nanoseconds()),
          SpreadText(row)};
}

std::vector<int*> NumberColumns(SummaryColumns& columns) {
  return {&columns.count, &columns.total, &columns.mean, &columns.min, &columns.median,
          &columns.p95,   &columns.p99,   &columns.max,  &columns.spread};
}

SummaryColumns ColumnsFor(const std::vector<const SummaryRow*>& ranked, std::size_t shown) {
  SummaryColumns columns;
  // Ranks run from 1 to `shown`, so the rank column needs the digits of `shown`; 123456 rows widen
  // it to 6.
  columns.rank = Widest(columns.rank, std::to_string(shown).size());
  const std::vector<int*> widths = NumberColumns(columns);
  // Only the rows that will be printed widen a column, so rows cut off by the limit do not.
  for (std::size_t k = 0; k < shown; ++k) {
    const std::vector<std::string> numbers = RowNumbers(*ranked[k]);
    for (std::size_t c = 0; c < numbers.size(); ++c) *widths[c] = Widest(*widths[c], numbers[c].size());
  }
  return columns;
}

// A table line: the rank, then the numbers, each in its column.
void AppendTableLine(std::string& out, std::string_view rank, const std::vector<std::string>& numbers,
                     SummaryColumns& columns) {
  // The line ends with two spaces; the caller appends the location, or "first at" on the heading
  // line.
  out += "-- ";
  AppendRightAligned(out, rank, columns.rank);
  const std::vector<int*> widths = NumberColumns(columns);
  for (std::size_t c = 0; c < numbers.size(); ++c) {
    out += ' ';
    AppendRightAligned(out, numbers[c], *widths[c]);
  }
  out += "  ";
}

// The decade buckets as one comment line: "-- costs: <=1us 0 | ... | >10s 0".
std::string HistogramLine(const sqllog::CostDistribution& costs) {
  static constexpr std::string_view kNames[sqllog::CostDistribution::kBuckets] = {
      "<=1us", "<=10us", "<=100us", "<=1ms", "<=10ms", "<=100ms", "<=1s", "<=10s", ">10s"};
  // One entry per bucket, with the names above in bucket order.
  std::string line = "-- costs:";
  for (std::size_t k = 0; k < sqllog::CostDistribution::kBuckets; ++k) {
    line += k == 0 ? " " : " | ";
    line += kNames[k];
    line += ' ';
    line += std::to_string(costs.histogram()[k]);
  }
  return line;
}

// The text without its blanks: a fingerprint is shown where it differs
// from its statement in more than them (a literal, a comment, letters).
std::string Unspaced(std::string_view text) {
  std::string kept;
  for (char c : text) {
    // Only spaces, tabs, CR and LF are dropped; every other byte counts toward the comparison.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') kept += c;
  }
  return kept;
}

// What a group's statement does not show: the key it was grouped by (a
// fingerprint only where it differs from the statement beyond white space),
// and whether its costs were cut to fewer digits.
void AppendGroupNotes(std::string& out, const SummaryRow& row, GroupBy by, bool lf) {
  std::string line;
  switch (by) {
    case GroupBy::kFingerprint:
      // A fingerprint that differs from the statement only in blanks adds nothing, so no line is
      // written. Exact grouping never writes one, because its key is the statement text.
      if (Unspaced(row.key) != Unspaced(row.sql)) line = "-- fingerprint: ";
      break;
    case GroupBy::kTable: line = "-- table: "; break;
    case GroupBy::kSession: line = "-- session: "; break;
    case GroupBy::kExact: break;
  }
  if (!line.empty()) {
    AppendCommentText(line, row.key);  // a fingerprint is one line already
    AppendLine(out, line, lf);
  }
  AppendLine(out, HistogramLine(row.costs), lf);
  // A non-zero digit count marks a row whose costs were cut to fewer digits, so its order
  // statistics are approximate.
  if (row.costs.significant_digits() != 0) {
    AppendLine(out,
               "-- more than " + std::to_string(sqllog::CostDistribution::kMaxDistinct) +
                   " distinct costs: min, median, p95, p99, max and spread are of the costs cut to " +
                   std::to_string(row.costs.significant_digits()) + " significant digits",
               lf);
  }
}

}  // namespace

bool WriteSummaryText(const LogSummary& summary, const LogCounts& counts, std::size_t limit, bool lf,
                      io::OutputSink& sink) {
  const std::vector<const SummaryRow*> ranked = summary.Ranked();
  // A limit of 0 shows every row; otherwise the smaller of the two. With limit 5 and 7 groups, 5
  // rows are shown and the heading says so.
  const std::size_t shown = limit == 0 ? ranked.size() : std::min(limit, ranked.size());
  PieceWriter writer(sink);
  std::string& out = writer.text();
  std::string heading = "-- " + std::to_string(summary.statements()) +
                        (summary.statements() == 1 ? " statement, " : " statements, ") +
                        std::to_string(summary.size()) + (summary.size() == 1 ? " group " : " groups ") +
                        std::string(GroupByWords(summary.by())) + ", " + SecondsText(summary.total_nanoseconds()) +
                        " s in all, ranked by total cost";
  if (shown < ranked.size()) heading += "; the first " + std::to_string(shown) + " shown";
  AppendLine(out, heading, lf);
  // The widths must be known before any table line is written, so every row's numbers are made
  // once here and again when printed.
  SummaryColumns columns = ColumnsFor(ranked, shown);
  std::string line;
  // The heading goes into its own string because AppendTableLine appends and "first at" follows
  // it.
  AppendTableLine(line, "rank", {"count", "total s", "mean s", "min s", "median s", "p95 s", "p99 s", "max s",
                                 "spread s"}, columns);
  line += "first at";
  AppendLine(out, line, lf);
  for (std::size_t k = 0; k < shown; ++k) {
    const SummaryRow& row = *ranked[k];
    AppendTableLine(out, std::to_string(k + 1), RowNumbers(row), columns);
    AppendLine(out, RowLocation(row), lf);
    // After each row the text so far goes to the writer. A failed pass ends the report with false.
    if (!writer.Pass()) return false;
  }
  AppendLine(out, "", lf);
  for (std::size_t k = 0; k < shown; ++k) {
    const SummaryRow& row = *ranked[k];
    AppendLine(out,
               "-- #" + std::to_string(k + 1) + ": " + std::to_string(row.count()) +
                   (row.count() == 1 ? " run" : " runs") + ", total " + SecondsText(row.total_nanoseconds()) +
                   " s, mean " + RoundedSecondsText(row.mean_nanoseconds()) + " s, max " +
                   SecondsText(row.max_nanoseconds()) + " s, first at " + RowLocation(row),
               lf);
    AppendGroupNotes(out, row, summary.by(), lf);
    AppendWithLineEnds(out, row.sql, lf);
    // A statement gets a line end only if it lacks one, then one blank line follows it.
    if (!row.sql.ends_with('\n') && !row.sql.ends_with('\r')) out += lf ? "\n" : "\r\n";
    AppendLine(out, "", lf);
    if (!writer.Pass()) return false;
  }
  AppendCountsText(counts, lf, out);
  // The counts are the last piece, and Write's result is the report's result.
  return writer.Write();
}

void AppendSummaryText(const LogSummary& summary, const LogCounts& counts, std::size_t limit, bool lf,
                       std::string& out) {
  // The text goes into `out` through a StringOutput; WriteSummaryText's result is not passed on.
  io::StringOutput sink(out);
  WriteSummaryText(summary, counts, limit, lf, sink);
}

}  // namespace sqlglean::logprint

#include "logprint/log_summary.h"

#include <algorithm>
#include <functional>

#include "io/line_ends.h"
#include "logprint/log_text.h"

namespace sqlglean::logprint {

using sqllog::LogCounts;
using sqllog::LogStatement;
using sqllog::OtherLine;

using io::AppendWithLineEnds;

std::size_t SummaryHash(std::string_view sql) { return std::hash<std::string_view>{}(sql); }

void LogSummary::Add(const LogStatement& statement, std::string_view sql, std::size_t hash) {
  ++statements_;
  total_nanoseconds_ = sqllog::AddNanoseconds(total_nanoseconds_, statement.cost_nanoseconds);
  SummaryRow* row = nullptr;
  for (auto [at, end] = by_hash_.equal_range(hash); at != end; ++at) {
    if (rows_[at->second].sql == sql) {
      row = &rows_[at->second];
      break;
    }
  }
  if (row == nullptr) {
    by_hash_.emplace(hash, rows_.size());
    row = &rows_.emplace_back();
    row->sql = sql;
    row->kind = statement.kind;
    row->file = statement.file;
    row->line = statement.line;
    row->first = rows_.size() - 1;
  }
  ++row->count;
  row->total_nanoseconds = sqllog::AddNanoseconds(row->total_nanoseconds, statement.cost_nanoseconds);
  row->max_nanoseconds = std::max(row->max_nanoseconds, statement.cost_nanoseconds);
}

std::vector<const SummaryRow*> LogSummary::Ranked() const {
  std::vector<const SummaryRow*> ranked;
  ranked.reserve(rows_.size());
  for (const SummaryRow& row : rows_) ranked.push_back(&row);
  std::stable_sort(ranked.begin(), ranked.end(), [](const SummaryRow* a, const SummaryRow* b) {
    return a->total_nanoseconds > b->total_nanoseconds;
  });
  return ranked;
}

namespace {

std::string RowLocation(const SummaryRow& row) {
  std::string location;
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
  const std::uint64_t told = counts.statement_records + counts.bind_records + counts.bind_echo_records +
                             counts.timing_records;
  const std::uint64_t other_records = counts.records > told ? counts.records - told : 0;
  AppendLine(out,
             "-- records: " + number(counts.records) + " (statements " + number(counts.statement_records) +
                 ", binds " + number(counts.bind_records) + echoed(counts.bind_echo_records) + ", timings " +
                 number(counts.timing_records) + ", other " + number(other_records) + ")",
             lf);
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
  int rank = 5;
  int count = 8;
  int total = 12;
  int mean = 12;
  int max = 12;
};

int Widest(int width, std::size_t size) { return std::max(width, static_cast<int>(size)); }

// `text` right-aligned in `width` columns, as printf's %*s puts it.
void AppendRightAligned(std::string& out, std::string_view text, int width) {
  const auto columns = static_cast<std::size_t>(std::max(width, 0));
  if (columns > text.size()) out.append(columns - text.size(), ' ');
  out += text;
}

SummaryColumns ColumnsFor(const std::vector<const SummaryRow*>& ranked, std::size_t shown) {
  SummaryColumns columns;
  columns.rank = Widest(columns.rank, std::to_string(shown).size());
  for (std::size_t k = 0; k < shown; ++k) {
    const SummaryRow& row = *ranked[k];
    columns.count = Widest(columns.count, std::to_string(row.count).size());
    columns.total = Widest(columns.total, SecondsText(row.total_nanoseconds).size());
    columns.mean = Widest(columns.mean, RoundedSecondsText(row.mean_nanoseconds()).size());
    columns.max = Widest(columns.max, SecondsText(row.max_nanoseconds).size());
  }
  return columns;
}

// Text on its way out: written to the sink whenever a piece is full, so
// that no more than a piece is held, whatever the whole comes to.
class PieceWriter {
 public:
  explicit PieceWriter(io::OutputSink& sink) : sink_(sink) {}
  std::string& text() { return text_; }
  // Writes the piece when it is full; false once a write failed.
  bool Pass() { return text_.size() < kPieceBytes || Write(); }
  bool Write() {
    if (!failed_ && !text_.empty() && !sink_.Write(text_)) failed_ = true;
    text_.clear();
    return !failed_;
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  io::OutputSink& sink_;
  std::string text_;
  bool failed_ = false;
};

}  // namespace

bool WriteSummaryText(const LogSummary& summary, const LogCounts& counts, std::size_t limit, bool lf,
                      io::OutputSink& sink) {
  const std::vector<const SummaryRow*> ranked = summary.Ranked();
  const std::size_t shown = limit == 0 ? ranked.size() : std::min(limit, ranked.size());
  PieceWriter writer(sink);
  std::string& out = writer.text();
  std::string heading = "-- " + std::to_string(summary.statements()) +
                        (summary.statements() == 1 ? " statement, " : " statements, ") +
                        std::to_string(summary.size()) + " distinct, " +
                        SecondsText(summary.total_nanoseconds()) + " s in all, ranked by total cost";
  if (shown < ranked.size()) heading += "; the first " + std::to_string(shown) + " shown";
  AppendLine(out, heading, lf);
  const SummaryColumns columns = ColumnsFor(ranked, shown);
  std::string line = "-- ";
  AppendRightAligned(line, "rank", columns.rank);
  line += ' ';
  AppendRightAligned(line, "count", columns.count);
  line += ' ';
  AppendRightAligned(line, "total s", columns.total);
  line += ' ';
  AppendRightAligned(line, "mean s", columns.mean);
  line += ' ';
  AppendRightAligned(line, "max s", columns.max);
  line += "  first at";
  AppendLine(out, line, lf);
  for (std::size_t k = 0; k < shown; ++k) {
    const SummaryRow& row = *ranked[k];
    out += "-- ";
    AppendRightAligned(out, std::to_string(k + 1), columns.rank);
    out += ' ';
    AppendRightAligned(out, std::to_string(row.count), columns.count);
    out += ' ';
    AppendRightAligned(out, SecondsText(row.total_nanoseconds), columns.total);
    out += ' ';
    AppendRightAligned(out, RoundedSecondsText(row.mean_nanoseconds()), columns.mean);
    out += ' ';
    AppendRightAligned(out, SecondsText(row.max_nanoseconds), columns.max);
    out += "  ";
    AppendLine(out, RowLocation(row), lf);
    if (!writer.Pass()) return false;
  }
  AppendLine(out, "", lf);
  for (std::size_t k = 0; k < shown; ++k) {
    const SummaryRow& row = *ranked[k];
    AppendLine(out,
               "-- #" + std::to_string(k + 1) + ": " + std::to_string(row.count) +
                   (row.count == 1 ? " run" : " runs") + ", total " + SecondsText(row.total_nanoseconds) +
                   " s, mean " + RoundedSecondsText(row.mean_nanoseconds()) + " s, max " +
                   SecondsText(row.max_nanoseconds) + " s, first at " + RowLocation(row),
               lf);
    AppendWithLineEnds(out, row.sql, lf);
    if (!row.sql.ends_with('\n') && !row.sql.ends_with('\r')) out += lf ? "\n" : "\r\n";
    AppendLine(out, "", lf);
    if (!writer.Pass()) return false;
  }
  AppendCountsText(counts, lf, out);
  return writer.Write();
}

void AppendSummaryText(const LogSummary& summary, const LogCounts& counts, std::size_t limit, bool lf,
                       std::string& out) {
  io::StringOutput sink(out);
  WriteSummaryText(summary, counts, limit, lf, sink);
}

}  // namespace sqlglean::logprint

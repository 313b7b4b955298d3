/*
 * Compares two sets of grouped statement timings, a baseline and a later run, and prints the
 * comparison as a text table or as JSON lines. CompareWithBaseline joins the groups by key into
 * rows, sets each row's status, added time and ratio, and ranks them. WriteBaselineText and
 * AppendBaselineJson only read those rows, and the status a row carries decides which of its sides
 * they dereference.
 */
#include "logprint/log_baseline.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "io/line_ends.h"
#include "logprint/log_json.h"
#include "logprint/log_text.h"
#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

namespace {

// A missing side counts as zero time, so a new group's added time is its whole after total and a
// gone group's is minus its before total.
std::int64_t TotalOf(const std::optional<GroupFigures>& figures) {
  return figures ? figures->total_nanoseconds : 0;
}

// after - before without wrapping: both are sums that never go below 0.
std::int64_t Added(std::int64_t before, std::int64_t after) {
  std::int64_t added = 0;
  // When the subtraction wraps, the sign of the true difference picks INT64_MIN or INT64_MAX.
  if (__builtin_sub_overflow(after, before, &added)) return after < before ? INT64_MIN : INT64_MAX;
  return added;
}

void AppendFigures(const std::optional<GroupFigures>& figures, std::string& out) {
  // A missing side is written as JSON null rather than zeros, so a new or gone group stays apart
  // from one that took no time.
  if (!figures) {
    out += "null";
    return;
  }
  out += "{\"count\":";
  AppendJsonInteger(figures->count, out);
  out += ",\"total\":";
  AppendJsonNumber(sqllog::Seconds(figures->total_nanoseconds), out);
  out += ",\"p95\":";
  AppendJsonNumber(sqllog::Seconds(figures->p95_nanoseconds), out);
  out += '}';
}

void AppendLine(std::string& out, std::string_view line, bool lf) {
  out += line;
  // `lf` picks bare LF line ends; otherwise CR LF.
  out += lf ? "\n" : "\r\n";
}

// "+1.250", "-0.500", "0.000": seconds added, signed.
std::string AddedText(std::int64_t nanoseconds) {
  if (nanoseconds == 0) return SecondsText(0);
  if (nanoseconds > 0) return "+" + SecondsText(nanoseconds);
  // -INT64_MIN does not fit in int64_t, so that one value, which Added gives on a downward wrap,
  // is shown as INT64_MAX nanoseconds.
  return "-" + SecondsText(nanoseconds == INT64_MIN ? INT64_MAX : -nanoseconds);
}

// "2.25": after over before, two decimals; "-" where there is none.
std::string RatioText(const std::optional<double>& ratio) {
  if (!ratio) return "-";
  std::array<char, 64> text{};
  // Fixed notation with two decimals into 64 bytes: a ratio too large to fit, such as 1e70, fails
  // with value_too_large and shows as "-".
  const auto written = std::to_chars(text.data(), text.data() + text.size(), *ratio, std::chars_format::fixed, 2);
  return written.ec == std::errc() ? std::string(text.data(), written.ptr) : std::string("-");
}

std::string CountText(const std::optional<GroupFigures>& figures) {
  return figures ? std::to_string(figures->count) : "-";
}
std::string TotalText(const std::optional<GroupFigures>& figures) {
  return figures ? SecondsText(figures->total_nanoseconds) : "-";
}
std::string P95Text(const std::optional<GroupFigures>& figures) {
  return figures ? SecondsText(figures->p95_nanoseconds) : "-";
}

// The table's columns, in order: status, then the numbers.
constexpr std::array<std::string_view, 8> kHeadings = {"count before", "count after", "total before s",
                                                       "total after s", "added s",    "p95 before s",
                                                       "p95 after s",   "ratio"};

std::array<std::string, 8> RowNumbers(const BaselineRow& row) {
  return {CountText(row.before), CountText(row.after), TotalText(row.before), TotalText(row.after),
          AddedText(row.added_nanoseconds), P95Text(row.before), P95Text(row.after), RatioText(row.ratio)};
}

std::string SideText(const BaselineSide& side) {
  return std::to_string(side.statements) + (side.statements == 1 ? " statement in " : " statements in ") +
         std::to_string(side.groups) + (side.groups == 1 ? " group, " : " groups, ") +
         SecondsText(side.total_nanoseconds) + " s";
}

// What a row's heading says of it: its figures before and after.
std::string RowHeading(std::size_t rank, const BaselineRow& row) {
  std::string line = "-- #" + std::to_string(rank) + ": " + std::string(StatusName(row.status));
  const auto runs = [](std::uint64_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); };
  switch (row.status) {
    // Both sides are dereferenced here only because CompareWithBaseline gives kBoth just to rows
    // that have both.
    case BaselineStatus::kBoth:
      line += " | " + runs(row.before->count) + " -> " + std::to_string(row.after->count) + " | total " +
              SecondsText(row.before->total_nanoseconds) + " s -> " + SecondsText(row.after->total_nanoseconds) +
              " s (" + AddedText(row.added_nanoseconds) + " s";
      if (row.ratio) line += ", " + RatioText(row.ratio) + "x";
      line += ") | p95 " + SecondsText(row.before->p95_nanoseconds) + " s -> " +
              SecondsText(row.after->p95_nanoseconds) + " s";
      break;
    case BaselineStatus::kNew:
    case BaselineStatus::kGone: {
      // One side only: its figures alone.
      const bool is_new = row.status == BaselineStatus::kNew;
      const GroupFigures& figures = is_new ? *row.after : *row.before;
      line += std::string(is_new ? " (not in the baseline)" : " (only in the baseline)") + " | " +
              runs(figures.count) + " | total " + SecondsText(figures.total_nanoseconds) + " s | p95 " +
              SecondsText(figures.p95_nanoseconds) + " s";
      break;
    }
  }
  return line;
}

}  // namespace

std::vector<BaselineRow> CompareWithBaseline(const std::vector<BaselineGroup>& before,
                                             const std::vector<BaselineGroup>& after) {
  std::vector<BaselineRow> rows;
  rows.reserve(before.size() + after.size());
  // Keys are views into the input groups, which outlive the map; the index is the row's place in
  // `rows` before sorting.
  std::unordered_map<std::string_view, std::size_t> by_key;
  by_key.reserve(before.size() + after.size());
  // A key is one group: its first figures in each set hold, and its text
  // is the after set's where that set has it.
  const auto add = [&](const std::vector<BaselineGroup>& groups, std::optional<GroupFigures> BaselineRow::*side) {
    for (const BaselineGroup& group : groups) {
      const auto [found, added] = by_key.emplace(group.key, rows.size());
      if (added) {
        BaselineRow& row = rows.emplace_back();
        row.key = group.key;
        row.sql = group.sql;
        row.file = group.file;
      }
      BaselineRow& row = rows[found->second];
      if (!(row.*side)) row.*side = group.figures;
    }
  };
  // Adding the after set first is what gives a shared key the after set's sql and file: the before
  // pass finds the row already made and only sets `before`.
  add(after, &BaselineRow::after);
  add(before, &BaselineRow::before);
  for (BaselineRow& row : rows) {
    // No before side makes a row new, no after side makes it gone.
    row.status = !row.before ? BaselineStatus::kNew : !row.after ? BaselineStatus::kGone : BaselineStatus::kBoth;
    row.added_nanoseconds = Added(TotalOf(row.before), TotalOf(row.after));
    // No ratio when either side is missing or the before total is 0, which keeps the division away
    // from zero.
    if (row.before && row.after && row.before->total_nanoseconds > 0) {
      row.ratio = static_cast<double>(row.after->total_nanoseconds) /
                  static_cast<double>(row.before->total_nanoseconds);
    }
  }
  // Most added time first, so new and grown groups lead and those with negative added time, gone
  // ones among them, fall toward the end; ties go to the larger after total, then the key, so
  // equal rows keep a fixed order. E.g. +2 s, then +0.5 s, then -1 s.
  std::sort(rows.begin(), rows.end(), [](const BaselineRow& a, const BaselineRow& b) {
    if (a.added_nanoseconds != b.added_nanoseconds) return a.added_nanoseconds > b.added_nanoseconds;
    if (TotalOf(a.after) != TotalOf(b.after)) return TotalOf(a.after) > TotalOf(b.after);
    return a.key < b.key;
  });
  return rows;
}

std::string_view StatusName(BaselineStatus status) {
  switch (status) {
    case BaselineStatus::kNew:
      return "new";
    case BaselineStatus::kGone:
      return "gone";
    case BaselineStatus::kBoth:
      // kBoth breaks out so that every path, a value outside the enum included, ends at the return
      // of "both".
      break;
  }
  return "both";
}

bool WriteBaselineText(const std::vector<BaselineRow>& rows, const BaselineSide& before, const BaselineSide& after,
                       std::string_view grouping, std::size_t limit, bool lf, io::OutputSink& sink) {
  // A limit of 0 shows every row; otherwise the first `limit` ranked rows.
  const std::size_t shown = limit == 0 ? rows.size() : std::min(limit, rows.size());
  PieceWriter writer(sink);
  std::string& out = writer.text();
  // New and gone are counted over all rows, not just those shown.
  std::size_t added = 0, gone = 0;
  for (const BaselineRow& row : rows) {
    added += row.status == BaselineStatus::kNew;
    gone += row.status == BaselineStatus::kGone;
  }
  std::string heading = "-- compared with the baseline, groups " + std::string(grouping) + ": before " +
                        SideText(before) + "; after " + SideText(after) + "; " + std::to_string(added) + " new, " +
                        std::to_string(gone) + " gone; ranked by the cost added";
  if (shown < rows.size()) heading += "; the first " + std::to_string(shown) + " shown";
  AppendLine(out, heading, lf);
  if (rows.empty()) {
    AppendLine(out, "-- no statement in either set", lf);
    return writer.Write();
  }
  // Columns as wide as their headings, wider where a number needs it.
  int rank_width = Widest(5, std::to_string(shown).size());
  // Six is the length of "status", longer than each of the three status names.
  int status_width = 6;
  std::array<int, kHeadings.size()> widths{};
  for (std::size_t c = 0; c < kHeadings.size(); ++c) widths[c] = static_cast<int>(kHeadings[c].size());
  // Only the shown rows widen columns, so hidden rows with longer numbers do not stretch the
  // table.
  for (std::size_t k = 0; k < shown; ++k) {
    const std::array<std::string, 8> numbers = RowNumbers(rows[k]);
    for (std::size_t c = 0; c < numbers.size(); ++c) widths[c] = Widest(widths[c], numbers[c].size());
  }
  const auto table_line = [&](std::string_view rank, std::string_view status, const auto& cells) {
    out += "-- ";
    AppendRightAligned(out, rank, rank_width);
    out += "  ";
    out += status;
    out.append(static_cast<std::size_t>(status_width) - std::min(status.size(), std::size_t{6}), ' ');
    for (std::size_t c = 0; c < cells.size(); ++c) {
      out += "  ";
      AppendRightAligned(out, cells[c], widths[c]);
    }
    AppendLine(out, "", lf);
  };
  table_line("rank", "status", kHeadings);
  for (std::size_t k = 0; k < shown; ++k) {
    table_line(std::to_string(k + 1), StatusName(rows[k].status), RowNumbers(rows[k]));
    // Each row goes to the writer as soon as it is built; a false Pass makes the whole write
    // return false at once.
    if (!writer.Pass()) return false;
  }
  AppendLine(out, "", lf);
  for (std::size_t k = 0; k < shown; ++k) {
    const BaselineRow& row = rows[k];
    AppendLine(out, RowHeading(k + 1, row), lf);
    // The statement's line ends are written in the style `lf` picks, and one is added when it ends
    // in neither CR nor LF, so every block ends in a blank line.
    io::AppendWithLineEnds(out, row.sql, lf);
    if (!row.sql.ends_with('\n') && !row.sql.ends_with('\r')) out += lf ? "\n" : "\r\n";
    AppendLine(out, "", lf);
    if (!writer.Pass()) return false;
  }
  return writer.Write();
}

void AppendBaselineJson(const BaselineRow& row, Utf8Converter& converter, std::string& out) {
  std::string scratch;
  // One scratch string serves both conversions: each view is appended to `out` before the next
  // call reuses scratch.
  out += "{\"group\":";
  AppendJsonString(converter.Utf8View(row.key, scratch), out);
  out += ",\"sql\":";
  AppendJsonString(converter.Utf8View(row.sql, scratch), out);
  out += ",\"before\":";
  AppendFigures(row.before, out);
  out += ",\"after\":";
  AppendFigures(row.after, out);
  out += ",\"added\":";
  AppendJsonNumber(sqllog::Seconds(row.added_nanoseconds), out);
  out += ",\"ratio\":";
  if (row.ratio) {
    AppendJsonNumber(*row.ratio, out);
  } else {
    out += "null";
  }
  out += ",\"status\":";
  AppendJsonString(StatusName(row.status), out);
  // Each row is one JSON object on its own line.
  out += "}\n";
}

}  // namespace sqlglean::logprint

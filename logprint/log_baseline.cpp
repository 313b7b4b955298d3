#include "logprint/log_baseline.h"

#include <algorithm>
#include <unordered_map>

#include "logprint/log_json.h"
#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

namespace {

std::int64_t TotalOf(const std::optional<GroupFigures>& figures) {
  return figures ? figures->total_nanoseconds : 0;
}

// after - before without wrapping: both are sums that never go below 0.
std::int64_t Added(std::int64_t before, std::int64_t after) {
  std::int64_t added = 0;
  if (__builtin_sub_overflow(after, before, &added)) return after < before ? INT64_MIN : INT64_MAX;
  return added;
}

void AppendFigures(const std::optional<GroupFigures>& figures, std::string& out) {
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

}  // namespace

std::vector<BaselineRow> CompareWithBaseline(const std::vector<BaselineGroup>& before,
                                             const std::vector<BaselineGroup>& after) {
  std::vector<BaselineRow> rows;
  rows.reserve(before.size() + after.size());
  std::unordered_map<std::string_view, std::size_t> by_key;
  by_key.reserve(before.size() + after.size());
  for (const BaselineGroup& group : after) {
    if (!by_key.emplace(group.key, rows.size()).second) continue;  // a key is one group
    BaselineRow& row = rows.emplace_back();
    row.key = group.key;
    row.sql = group.sql;
    row.after = group.figures;
    row.status = BaselineStatus::kNew;
  }
  for (const BaselineGroup& group : before) {
    const auto [found, added] = by_key.emplace(group.key, rows.size());
    if (added) {
      BaselineRow& row = rows.emplace_back();
      row.key = group.key;
      row.sql = group.sql;
      row.before = group.figures;
      row.status = BaselineStatus::kGone;
    } else if (!rows[found->second].before) {
      BaselineRow& row = rows[found->second];
      row.before = group.figures;
      row.status = BaselineStatus::kBoth;
    }
  }
  for (BaselineRow& row : rows) {
    row.added_nanoseconds = Added(TotalOf(row.before), TotalOf(row.after));
    if (row.before && row.after && row.before->total_nanoseconds > 0) {
      row.ratio = static_cast<double>(row.after->total_nanoseconds) /
                  static_cast<double>(row.before->total_nanoseconds);
    }
  }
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
      break;
  }
  return "both";
}

void AppendBaselineJson(const BaselineRow& row, Utf8Converter& converter, std::string& out) {
  std::string scratch;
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
  out += "}\n";
}

}  // namespace sqlglean::logprint

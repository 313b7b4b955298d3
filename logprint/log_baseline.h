// Two log sets compared group by group: what each group of statements cost
// in the baseline (before) and in the logs read (after), ranked by the cost
// the change added. The question asked after every release.
#ifndef SQLGLEAN_LOGPRINT_LOG_BASELINE_H_
#define SQLGLEAN_LOGPRINT_LOG_BASELINE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/output.h"
#include "logprint/log_encoding.h"

namespace sqlglean::logprint {

// What a group came to in one log set.
struct GroupFigures {
  std::uint64_t count = 0;
  std::int64_t total_nanoseconds = 0;
  std::int64_t p95_nanoseconds = 0;
  friend bool operator==(const GroupFigures&, const GroupFigures&) = default;
};

// A group as one log set has it: its key (fingerprint, text, table or
// session, as the grouping makes them), the tidied text shown for it.
struct BaselineGroup {
  std::string_view key;
  std::string_view sql;
  GroupFigures figures;
  const std::string* file = nullptr;  // the input the text came from
};

enum class BaselineStatus { kBoth, kNew, kGone };

struct BaselineRow {
  std::string key;
  std::string sql;  // the after set's text where it has the group, else the before set's
  const std::string* file = nullptr;  // the input that text came from
  std::optional<GroupFigures> before;
  std::optional<GroupFigures> after;
  BaselineStatus status = BaselineStatus::kBoth;
  // after's total less before's (a missing side counts 0), saturated.
  std::int64_t added_nanoseconds = 0;
  // after's total over before's; none unless both sides have the group and
  // before's total is above 0.
  std::optional<double> ratio;
};

// Every group of either set once, the most cost added first; of equal
// additions the costlier after the change, then by key, so that the order
// never depends on the order groups were met in. Keys are compared exactly.
std::vector<BaselineRow> CompareWithBaseline(const std::vector<BaselineGroup>& before,
                                             const std::vector<BaselineGroup>& after);

std::string_view StatusName(BaselineStatus status);  // "both", "new", "gone"

// What one side of the comparison holds in all.
struct BaselineSide {
  std::uint64_t statements = 0;
  std::size_t groups = 0;
  std::int64_t total_nanoseconds = 0;
};

// The comparison as text: a heading with both sides' totals, a ranked
// table, then each row's statement under a comment line with its figures
// before and after. Every line is an SQL comment but the statements. At
// most `limit` rows (0: all). `grouping` says how groups were made ("by
// shape"). Written to `sink` a piece at a time; false when a write failed.
bool WriteBaselineText(const std::vector<BaselineRow>& rows, const BaselineSide& before, const BaselineSide& after,
                       std::string_view grouping, std::size_t limit, bool lf, io::OutputSink& sink);

// A row as one line of JSON, ended by a LF: {"group", "sql", "before":
// {"count", "total", "p95"} or null, "after": the same, "added", "ratio": a
// number or null, "status"}; seconds as the statements' JSON writes them.
// Texts are converted to UTF-8 by `converter`.
void AppendBaselineJson(const BaselineRow& row, Utf8Converter& converter, std::string& out);

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_BASELINE_H_

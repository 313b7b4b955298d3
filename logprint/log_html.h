// The log command's report: one HTML page that opens offline from disk,
// with a timeline of the statements' costs, the summary table and the
// slowest statements with their tidied text.
#ifndef SQLGLEAN_LOGPRINT_LOG_HTML_H_
#define SQLGLEAN_LOGPRINT_LOG_HTML_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "logprint/log_baseline.h"
#include "logprint/log_encoding.h"
#include "logprint/session_traces.h"
#include "sqllog/session_table.h"
#include "sqllog/statement_filter.h"
#include "logprint/log_summary.h"
#include "logprint/log_timeline.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

// A statement the report shows in full.
struct ReportStatement {
  const sqllog::LogStatement* statement;
  std::string_view sql;  // as shown: tidied, binds inlined when asked
  std::string_view fingerprint;
};

struct ReportInput {
  std::vector<std::string> inputs;  // the names read, in order
  std::string encoding;  // what the inputs were read as, in UTF-8 (InputConverters::Describe)
  const sqllog::LogCounts* counts = nullptr;
  const LogSummary* summary = nullptr;
  std::size_t summary_rows = 0;  // the most rows shown (0: all)
  std::vector<ReportStatement> slowest;  // costliest first
  const LogTimeline* timeline = nullptr;
  const sqllog::SessionTable* sessions = nullptr;  // its sessions, with their traces
  const SessionTraces* traces = nullptr;
  // The comparison with a baseline, where one was read, its inputs, and
  // the converters of the texts only the baseline has.
  const std::vector<BaselineRow>* compared = nullptr;
  std::vector<std::string> baseline_inputs;
  InputConverters* baseline_converters = nullptr;
  sqllog::StatementFilter filter;  // the window and session asked for
};

// The page. Texts from the log are converted to UTF-8 by the converter of
// their input and escaped; nothing on the page is fetched from elsewhere. When its script has
// run, the page's body carries data-report="ready"; a script error sets
// data-report-error on the root element instead.
std::string HtmlReport(const ReportInput& input, InputConverters& converters);

// What every page starts with: the command writes over a file at the
// report's path only when it starts so (LooksLikeReport).
inline constexpr std::string_view kReportStart =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"sqlglean ";

// Whether a file's first bytes are those of a page this command wrote.
inline bool LooksLikeReport(std::string_view start) { return start.starts_with(kReportStart); }

// The script and style of the page.
extern const char kReportStyle[];
extern const char kReportScript[];

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_HTML_H_

#include "cli/log_options.h"

#include <string_view>

#include "cli/commands.h"
#include "cli/message_text.h"
#include "io/byte_source.h"
#include "io/ordered_pool.h"
#include "io/output.h"
#include "logprint/log_html.h"

namespace sqlglean::cli {

using logprint::IsKnownEncoding;

std::optional<int> ParseLogOptions(const std::vector<std::string>& args, LogOptions& options) {
  CommandOptions parsed;
  if (const std::optional<int> status = TakeCommandLine(Command::kLog, args, parsed)) return status;
  logprint::PrintOptions& print = options.print;
  print.lf = parsed.lf;
  // By default one worker fewer than cores: the thread that joins the
  // workers' blocks in order and writes them needs a core too.
  print.workers = io::DefaultWorkers(parsed.jobs, 1);
  print.inline_binds = parsed.inline_binds;
  options.inputs = parsed.operands;
  options.baseline = parsed.baseline;
  print.keep_groups = !options.baseline.empty();
  const bool summary = parsed.summary, json = parsed.json, other = parsed.other;
  print.slowest = parsed.slowest;
  options.html = parsed.html;
  print.report = !options.html.empty();
  if (!parsed.encoding.empty()) {
    if (!IsKnownEncoding(parsed.encoding)) {
      return UsageError("log: unknown encoding " + QuoteForMessage(parsed.encoding) +
                        " (ICU's names: windows-1252, ISO-8859-15, UTF-8, Shift_JIS, ...; 'uconv -l' lists them)");
    }
    print.encoding = parsed.encoding;
    options.encoding_given = true;
  }
  if (!parsed.group.empty()) {
    const std::optional<logprint::GroupBy> group = logprint::ParseGroupBy(parsed.group);
    if (!group) {
      return UsageError("log: unknown --group " + QuoteForMessage(parsed.group) +
                        " (fingerprint, exact, table or session)");
    }
    print.group = *group;
  }
  // --summary --json: the summary's groups as JSON.
  print.summary_json = summary && json;
  if (summary + (json && !summary) + other > 1) {
    return UsageError("log: --summary, --json and --other each choose what standard output shows; give one");
  }
  if (other && !options.baseline.empty()) {
    return UsageError("log: --other prints the log's lines, which are not compared with a baseline; give "
                      "--baseline alone, or with --summary or --json");
  }
  print.listing = summary ? Listing::kSummary
                    : json  ? Listing::kJson
                    : other ? Listing::kOther
                    : !options.baseline.empty() && !io::IsStandardInput(options.html) ? Listing::kBaseline
                    : !options.html.empty() ? Listing::kNone
                                            : Listing::kText;
  if (io::IsStandardInput(options.html)) {
    // "--html -": the page is all standard output shows.
    if (print.listing != Listing::kNone) {
      return UsageError("log: --html - writes the report to standard output, and so do --summary, --json and "
                        "--other; give the report a FILE");
    }
    return std::nullopt;
  }
  if (!options.html.empty()) {
    const std::string shown = EscapeForMessage(options.html);
    // A link is not written through: a dangling one would make its target.
    if (io::PathKindAt(options.html) == io::PathKind::kLink) {
      return UsageError("log: " + shown + " is a symbolic link; not writing the report through it (give the "
                        "path it points to)");
    }
    // "--html server.log" would write over the log: only a page this
    // command wrote is replaced. A FIFO or a device is written to, never read.
    const std::string start = io::ReadFileStart(options.html, logprint::kReportStart.size());
    if (!start.empty() && !logprint::LooksLikeReport(start)) {
      return UsageError("log: " + shown +
                        " exists and is no report of sqlglean; not writing over it (--html takes the page's "
                        "name: --html report.html FILE...)");
    }
  }
  return std::nullopt;
}

}  // namespace sqlglean::cli

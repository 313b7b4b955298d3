/*
 * Turns the arguments after "log" into LogOptions, or into the exit status that stops the command.
 * TakeCommandLine splits the arguments first. The generic values are then copied into the print
 * options. The encoding, the group and the --since/--until window are read and checked. Next,
 * option combinations that contradict each other are rejected. Finally the listing is chosen and
 * the --html target is checked. Checks run in a fixed order, and the first failing one returns its
 * UsageError.
 */
#include "cli/log_options.h"

#include <cstdint>
#include <string_view>
#include <tuple>

#include "cli/commands.h"
#include "cli/message_text.h"
#include "io/byte_source.h"
#include "io/ordered_pool.h"
#include "io/output.h"
#include "logprint/log_html.h"
#include "sqllog/statement_filter.h"

namespace sqlglean::cli {

using logprint::IsKnownEncoding;

namespace {

// --since or --until read as a stamp; the usage error's message otherwise.
std::optional<std::string> TakeWindowEnd(const char* option, const std::optional<std::string>& text,
                                         std::optional<std::int64_t>& seconds) {
  // An absent option leaves `seconds` unset and is no error; `seconds` is written only when the
  // stamp reads fully.
  if (!text) return std::nullopt;
  std::int64_t read = 0;
  // A time given without a date gets its own message. kUnreadable breaks out of the switch into
  // the general message below.
  switch (sqllog::ReadWindowStamp(*text, read)) {
    case sqllog::WindowStamp::kRead:
      seconds = read;
      return std::nullopt;
    case sqllog::WindowStamp::kTimeAlone:
      return std::string("log: ") + option + " " + QuoteForMessage(*text) +
             " is a time without a date; write the date before it: '2005-07-14 10:30'";
    case sqllog::WindowStamp::kUnreadable:
      break;
  }
  return std::string("log: ") + option + ": cannot read " + QuoteForMessage(*text) +
         " as a date and time (write year-month-day with '-', then an optional time: 2005-07-14 10:30)";
}

}  // namespace

std::optional<int> ParseLogOptions(const std::vector<std::string>& args, LogOptions& options) {
  CommandOptions parsed;
  // A status from TakeCommandLine (done after --help, or a usage error) is passed back unchanged,
  // and `options` is not touched.
  if (const std::optional<int> status = TakeCommandLine(Command::kLog, args, parsed)) return status;
  logprint::PrintOptions& print = options.print;
  print.lf = parsed.lf;
  // By default one worker fewer than cores: the thread that joins the
  // workers' blocks in order and writes them needs a core too.
  print.workers = io::DefaultWorkers(parsed.jobs, 1);
  print.inline_binds = parsed.inline_binds;
  print.anonymize = parsed.anonymize;
  options.inputs = parsed.operands;
  options.baseline = parsed.baseline;
  print.keep_groups = !options.baseline.empty();
  const bool summary = parsed.summary, json = parsed.json, other = parsed.other;
  print.slowest = parsed.slowest;
  options.html = parsed.html;
  // Any --html value asks for the report, including "-" for standard output.
  print.report = !options.html.empty();
  if (!parsed.encoding.empty()) {
    // The name is checked before it is stored, so encoding_given is set only for an encoding that
    // is known.
    if (!IsKnownEncoding(parsed.encoding)) {
      return UsageError("log: unknown encoding " + QuoteForMessage(parsed.encoding) +
                        " (ICU's names: windows-1252, ISO-8859-15, UTF-8, Shift_JIS, ...; 'uconv -l' lists them)");
    }
    print.encoding = parsed.encoding;
    options.encoding_given = true;
  }
  if (!parsed.group.empty()) {
    // A name ParseGroupBy does not know gives no value. Without --group, print.group keeps its
    // default.
    const std::optional<logprint::GroupBy> group = logprint::ParseGroupBy(parsed.group);
    if (!group) {
      return UsageError("log: unknown --group " + QuoteForMessage(parsed.group) +
                        " (fingerprint, exact, table or session)");
    }
    print.group = *group;
  }
  // --summary --json: the summary's groups as JSON.
  print.summary_json = summary && json;
  sqllog::StatementFilter& filter = print.filter;
  // Each option name is paired with its parsed text and the filter field it fills, so both window
  // ends share one path. The first unreadable end returns.
  for (const auto& [option, text, seconds] :
       {std::tuple{"--since", &parsed.since, &filter.since}, std::tuple{"--until", &parsed.until, &filter.until}}) {
    if (const std::optional<std::string> error = TakeWindowEnd(option, *text, *seconds)) return UsageError(*error);
  }
  // Equal ends are rejected too, because --until is exclusive: --since 10:30 with --until 10:30
  // leaves an empty window.
  if (filter.since && filter.until && *filter.until <= *filter.since) {
    return UsageError("log: --until " + QuoteForMessage(*parsed.until) + " is not after --since " +
                      QuoteForMessage(*parsed.since) + ": the window holds no second (--until is exclusive)");
  }
  if (parsed.session) {
    // A --session given with an empty id is an error; without --session, filter.session stays
    // unset.
    if (parsed.session->empty()) return UsageError("log: --session needs a session id, as the log writes it");
    filter.session = parsed.session;
  }
  // --other cannot be combined with any filter set above.
  if (other && filter.any()) {
    return UsageError("log: --other shows the lines that are no statement, which have no session or stamp of "
                      "their own; --since, --until and --session choose statements");
  }
  // --json with --summary counts as one choice, since it sets summary_json. So summary+json gives
  // 1+0+0 and passes, while --json --other gives 0+1+1 and fails.
  if (summary + (json && !summary) + other > 1) {
    return UsageError("log: --summary, --json and --other each choose what standard output shows; give one");
  }
  if (other && print.anonymize) {
    return UsageError("log: --other prints the log's lines as they stand, which --anonymize cannot vouch for; "
                      "--anonymize goes with the listing, --summary, --json, --baseline and --html");
  }
  if (other && !options.baseline.empty()) {
    return UsageError("log: --other prints the log's lines, which are not compared with a baseline; give "
                      "--baseline alone, or with --summary or --json");
  }
  // The branches are ranked in order. A summary wins over JSON, which keeps the summary's --json
  // form. The baseline listing is chosen only when the report is not on standard output. A report
  // to a file with nothing else makes standard output empty (kNone).
  print.listing = summary ? Listing::kSummary
                    : json  ? Listing::kJson
                    : other ? Listing::kOther
                    : !options.baseline.empty() && !io::IsStandardInput(options.html) ? Listing::kBaseline
                    : !options.html.empty() ? Listing::kNone
                                            : Listing::kText;
  // With "--html -" the link and overwrite checks below are skipped, since no file is written. Any
  // listing other than kNone would share standard output with the page. For example, "--baseline
  // old.log --html -" reaches kNone and passes.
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
    // An empty start lets the report be written. A non-empty start must look like a report's
    // start, or the command stops.
    if (!start.empty() && !logprint::LooksLikeReport(start)) {
      return UsageError("log: " + shown +
                        " exists and is no report of sqlglean; not writing over it (--html takes the page's "
                        "name: --html report.html FILE...)");
    }
  }
  // Every check passed, so the caller goes on with `options`.
  return std::nullopt;
}

}  // namespace sqlglean::cli

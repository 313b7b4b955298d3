#include "cli/log_options.h"

#include <fstream>
#include <string_view>

#include "cli/commands.h"
#include "cli/message_text.h"
#include "io/ordered_pool.h"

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
  }
  if (summary + json + other > 1) {
    return UsageError("log: --summary, --json and --other each choose what standard output shows; give one");
  }
  print.listing = summary ? Listing::kSummary
                    : json  ? Listing::kJson
                    : other ? Listing::kOther
                    : !options.html.empty() ? Listing::kNone
                                            : Listing::kText;
  // "--html server.log" would write over the log: only a report is replaced.
  if (!options.html.empty()) {
    std::ifstream existing(options.html, std::ios::binary);
    char start[15] = {};
    if (existing && existing.read(start, sizeof start).gcount() > 0 &&
        std::string_view(start, static_cast<std::size_t>(existing.gcount())) != "<!DOCTYPE html>") {
      return UsageError("log: " + options.html +
                        " exists and is no report; not writing over it (--html takes the page's name: "
                        "--html report.html FILE...)");
    }
  }
  return std::nullopt;
}

}  // namespace sqlglean::cli

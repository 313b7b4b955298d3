#include "cli/log_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <memory>
#include <new>

#include "cli/commands.h"
#include "cli/log_options.h"
#include "cli/message_text.h"
#include "cli/progress_bar.h"
#include "io/byte_source.h"
#include "io/output.h"
#include "io/text_input.h"
#include "logprint/log_printer.h"
#include "sqllog/log_file.h"

namespace sqlglean::cli {

using logprint::LogPrinter;
using logprint::PrintOptions;
using sqllog::LogCounts;
using sqllog::LogReadOptions;
using sqllog::LogReadResult;
using sqllog::ReadLog;

using io::FileSource;
using io::InputEncoding;
using io::IsConverted;
using io::LocaleCodeset;
using io::TextInput;
using io::Wait;

namespace {

// The encoding UTF-16 and UTF-32 logs are converted to: the locale's, as format
// converts them, for output that shows the log's text as it is; UTF-8 where
// every output is UTF-8 anyway (--json, or --html alone), whatever the locale.
std::string ConvertedCodeset(const PrintOptions& options) {
  return options.listing == Listing::kJson || options.listing == Listing::kNone ? "UTF-8" : LocaleCodeset();
}

// The encoding --json and --html read an input's text in: what its
// byte-order mark settles, else the one --encoding names.
std::string TextEncoding(InputEncoding mark, const std::string& converted_to, const PrintOptions& options) {
  switch (mark) {
    case InputEncoding::kUtf8:
      return "UTF-8";
    case InputEncoding::kUtf16Le:
    case InputEncoding::kUtf16Be:
    case InputEncoding::kUtf32Le:
    case InputEncoding::kUtf32Be:
      return converted_to;
    case InputEncoding::kUndecided:
    case InputEncoding::kLocale:
      break;
  }
  return options.encoding;
}

// Why an input could not be read to its end; `started`: some of it was.
void ReportLogInputFailure(const TextInput& input, const std::string& name, bool started) {
  ReportInputFailure("sqlglean: log: ", input, name,
                     started && input.streamed() ? "; what came before it is shown" : "; nothing of it is shown",
                     started ? " (what came before it is shown)" : "");
}

// Writes the report's page (to standard output for "-"); false, said on
// standard error, when it could not.
bool WriteReport(LogPrinter& printer, const LogCounts& counts, const std::vector<std::string>& inputs,
                 const std::string& path) {
  const std::string shown = EscapeForMessage(path);
  int error = 0;
  try {
    const std::string page = printer.Report(counts, inputs);
    if (io::IsStandardInput(path)) {
      if (!io::WriteOutput(page) || !io::FlushOutput()) error = errno != 0 ? errno : EIO;
    } else {
      error = io::ReplaceFile(path, page);
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "sqlglean: log: out of memory writing the report %s\n", shown.c_str());
    return false;
  }
  if (error == 0) return true;
  std::fprintf(stderr, "sqlglean: log: cannot write the report %s: %s\n", shown.c_str(), std::strerror(error));
  return false;
}

// Nothing found is said, with what was read and what the reader looks for,
// so that an empty listing or costs of 0 are not taken for a quiet log.
void SayWhatIsMissing(const LogCounts& counts, const PrintOptions& print, bool report) {
  if (counts.lines == 0) return;  // empty inputs: there was nothing to find
  const auto other = [&counts](sqllog::OtherLine kind) { return counts.other_by_kind[static_cast<int>(kind)]; };
  const std::string read = "lines " + std::to_string(counts.lines) + ", records " + std::to_string(counts.records) +
                           ", binds before any statement " + std::to_string(other(sqllog::OtherLine::kUnmatchedBind)) +
                           ", timings reaching no statement " +
                           std::to_string(other(sqllog::OtherLine::kUnmatchedTiming));
  if (counts.statements == 0) {
    std::fprintf(stderr,
                 "sqlglean: log: no statement found (%s); a statement starts at a record whose message reads "
                 "'SELECT statement with ID: ...' (or INSERT/UPDATE, DELETE, ...), its fields TAB-separated\n",
                 read.c_str());
  } else if (counts.timing_lines == 0) {
    const bool ranks = print.slowest != 0 || report || print.listing == Listing::kSummary;
    std::fprintf(stderr,
                 "sqlglean: log: no timing line reached a statement (%s): every cost is 0%s\n", read.c_str(),
                 ranks ? ", so the costliest are the first in the log" : "");
  }
}

}  // namespace

int RunLog(const std::vector<std::string>& args) {
  LogOptions options;
  if (const std::optional<int> status = ParseLogOptions(args, options)) return *status;

  const PrintOptions& print = options.print;
  const bool prints_as_it_goes =
      print.listing == Listing::kText || print.listing == Listing::kJson || print.listing == Listing::kOther;
  // The bar shares no terminal with output printed as it comes.
  const bool progress =
      io::StandardErrorIsTerminal() && !(prints_as_it_goes && io::StandardOutputIsTerminal());
  // A report that cannot be written is said before a long read, not after
  // (a directory, or a folder that is not there); the write says the rest.
  if (!options.html.empty() && !io::IsStandardInput(options.html)) {
    if (const int problem = io::OutputPathProblem(options.html); problem != 0) {
      std::fprintf(stderr, "sqlglean: log: cannot write the report %s: %s (no log was read)\n",
                   EscapeForMessage(options.html).c_str(), std::strerror(problem));
      return kExitInputFailed;
    }
  }
  const std::string codeset = ConvertedCodeset(print);
  int status = kExitDone;
  // The inputs' names outlive the printer: its statements, and the workers
  // still finishing them when memory runs out, point at them.
  std::deque<std::string> names;
  std::vector<std::string> read_names;
  LogPrinter printer(print);
  LogCounts counts;
  for (const std::string& path : options.inputs) {
    const std::string name = InputName(path);
    FileSource source(path);
    if (!source.open()) {
      ReportOpenFailure("sqlglean: log: ", name, source.error());
      status = kExitInputFailed;
      continue;
    }
    // The mark, if any, is read first: it says how the text is to be read.
    TextInput input(source, codeset);
    if (input.Start(Wait::kForever) == TextInput::kFailed) {
      ReportLogInputFailure(input, name, false);
      status = kExitInputFailed;
      continue;
    }
    names.push_back(path);
    read_names.push_back(path);
    printer.set_file(&names.back(), TextEncoding(input.encoding(), codeset, print));
    const bool converted = IsConverted(input.encoding());
    // The bar counts text, which is the file's bytes only where nothing is converted.
    const std::int64_t progress_size =
        progress && !converted && !input.streamed() ? ProgressBarSize(source.Size()) : 0;
    const std::unique_ptr<ProgressBar> bar = BarFor(name, progress_size);
    LogReadOptions read_options;
    read_options.workers = print.workers;
    read_options.want_other = print.listing == Listing::kOther;
    read_options.progress = BarProgress(bar.get());
    // Only a listing written as it comes shows statements before their last
    // timing; the slowest, the summary and the report wait for it.
    read_options.hand_on_at_pause = printer.writes_as_it_goes();
    const LogReadResult read = ReadLog(input, &names.back(), read_options, printer);
    counts += read.counts;
    if (read.failed) ReportLogInputFailure(input, name, true);
    if (read.out_of_memory) {
      std::fprintf(stderr,
                   "sqlglean: log: out of memory reading %s: some of its statements were left out (try --jobs 1)\n",
                   name.c_str());
    }
    if (read.failed || read.out_of_memory) status = kExitInputFailed;
    if (printer.write_failed()) break;
  }
  printer.Finish(counts);
  if (!read_names.empty()) SayWhatIsMissing(counts, print, !options.html.empty());
  if (!options.html.empty() && !WriteReport(printer, counts, read_names, options.html)) status = kExitInputFailed;
  if (printer.out_of_memory()) {
    std::fprintf(stderr, "sqlglean: log: out of memory: some statements were left out (try --jobs 1)\n");
    status = kExitInputFailed;
  }
  if (printer.write_failed() || std::fflush(stdout) != 0) {
    std::perror("sqlglean: log: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace sqlglean::cli

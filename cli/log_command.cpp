#include "cli/log_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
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
#include "io/decoder.h"
#include "io/decoding_source.h"
#include "io/folder_files.h"
#include "io/output.h"
#include "io/text_input.h"
#include "io/worker_threads.h"
#include "logprint/log_printer.h"
#include "sqllog/log_file.h"

namespace sqlglean::cli {

using logprint::EncodingOrigin;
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

// How far into a log without a mark its first byte beyond ASCII is looked
// for: far enough for the first values of most logs, and little to hold
// back from a pipe.
constexpr std::size_t kUtf8LookAhead = std::size_t{4} << 20;

struct ChosenEncoding {
  std::string name;
  EncodingOrigin origin;
};

// The encoding --json, --summary and --html take an input's text in: what
// its byte-order mark settles, else the one --encoding names, else UTF-8
// where the first byte beyond ASCII within kUtf8LookAhead begins a UTF-8
// character, else the default. The text is looked at only where something
// takes it in an encoding.
ChosenEncoding ChooseEncoding(TextInput& input, const std::string& converted_to, const LogOptions& options) {
  switch (input.encoding()) {
    case InputEncoding::kUtf8:
      return {"UTF-8", EncodingOrigin::kMark};
    case InputEncoding::kUtf16Le:
    case InputEncoding::kUtf16Be:
    case InputEncoding::kUtf32Le:
    case InputEncoding::kUtf32Be:
      return {converted_to, EncodingOrigin::kMark};
    case InputEncoding::kUndecided:
    case InputEncoding::kLocale:
      break;
  }
  if (options.encoding_given) return {options.print.encoding, EncodingOrigin::kGiven};
  const Listing listing = options.print.listing;
  const bool encoded = listing == Listing::kJson || listing == Listing::kSummary || !options.html.empty();
  if (encoded && input.FindUtf8Sign(kUtf8LookAhead, Wait::kPause) == io::Utf8Sign::kUtf8) {
    return {"UTF-8", EncodingOrigin::kDetected};
  }
  return {options.print.encoding, EncodingOrigin::kDefault};
}

// Why an input could not be read to its end; `started`: some of it was.
// `line`, where not 0: the line of its text reached (told for compressed
// logs, whose fault lies in no line of the file).
void ReportLogInputFailure(const TextInput& input, const std::string& name, bool started, std::uint64_t line = 0) {
  const std::string read_tail =
      !started  ? ""
      : line > 0 ? " (read to line " + std::to_string(line) + " of its text; what came before it is shown)"
                 : " (what came before it is shown)";
  ReportInputFailure("sqlglean: log: ", input, name,
                     started && input.streamed() ? "; what came before it is shown" : "; nothing of it is shown",
                     read_tail.c_str());
}

// The inputs read, as messages name them.
std::string InputNames(const std::vector<std::string>& inputs) {
  std::string names;
  for (const std::string& path : inputs) {
    if (!names.empty()) names += ", ";
    names += InputName(path);
  }
  return names;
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
    std::fprintf(stderr, "sqlglean: log: out of memory writing the report %s of %s: it was not written\n",
                 shown.c_str(), InputNames(inputs).c_str());
    return false;
  }
  if (error == 0) return true;
  std::fprintf(stderr, "sqlglean: log: cannot write the report %s: %s\n", shown.c_str(), std::strerror(error));
  return false;
}

// Nothing found is said, with what was read and what the reader looks for,
// so that an empty listing or costs of 0 are not taken for a quiet log.
// `costless`: statements were ranked, and none cost more than 0 s.
void SayWhatIsMissing(const LogCounts& counts, const PrintOptions& print, bool report, bool costless) {
  if (counts.lines == 0) return;  // empty inputs: there was nothing to find
  const auto other = [&counts](sqllog::OtherLine kind) { return counts.other_by_kind[static_cast<int>(kind)]; };
  const std::string read = "lines " + std::to_string(counts.lines) + ", records " + std::to_string(counts.records) +
                           ", binds before any statement " + std::to_string(other(sqllog::OtherLine::kUnmatchedBind)) +
                           ", timings reaching no statement " +
                           std::to_string(other(sqllog::OtherLine::kUnmatchedTiming));
  if (counts.statements == 0) {
    std::fprintf(stderr,
                 "sqlglean: log: no statement found (%s); a statement starts at a record whose message reads "
                 "'SELECT statement with ID: ...' (or INSERT/UPDATE, DELETE, ...), its fields TAB-separated, "
                 "or at SQL text with no header before the first record ('sqlglean help log' tells the other "
                 "forms read)\n",
                 read.c_str());
    return;
  }
  const bool ranks = print.slowest != 0 || report || print.listing == Listing::kSummary;
  if (counts.timing_lines == 0) {
    std::fprintf(stderr,
                 "sqlglean: log: no timing line reached a statement (%s): every cost is 0%s\n", read.c_str(),
                 ranks ? ", so the costliest are the first in the log" : "");
  } else if (costless && ranks) {
    // Timed, but at 0 s each: the ranking is as empty as with no timings.
    std::fprintf(stderr,
                 "sqlglean: log: every statement's timings add to 0 s (timings %llu), so the costliest are the "
                 "first in the log\n",
                 static_cast<unsigned long long>(counts.timing_lines));
  }
}

// The inputs with each folder replaced by its files (io::ListFolderFiles);
// false, said on standard error, when a folder holds none or cannot be
// listed: the other inputs are still read.
bool ExpandFolders(const std::vector<std::string>& inputs, std::vector<std::string>& files) {
  bool listed = true;
  for (const std::string& path : inputs) {
    if (io::IsStandardInput(path) || !io::IsFolder(path)) {
      files.push_back(path);
      continue;
    }
    std::vector<std::string> in_folder;
    if (const int error = io::ListFolderFiles(path, in_folder); error != 0) {
      ReportOpenFailure("sqlglean: log: ", InputName(path), error);
      listed = false;
    } else if (in_folder.empty()) {
      std::fprintf(stderr, "sqlglean: log: %s: no log file in this directory\n", InputName(path).c_str());
      listed = false;
    }
    files.insert(files.end(), in_folder.begin(), in_folder.end());
  }
  return listed;
}

// "2005-07-14 10:00:00": seconds since 1970 on the log's wall clock.
std::string StampText(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds time{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss<std::chrono::seconds> clock(time - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// What --since, --until and --session left out, so that an empty or short
// output is not taken for a quiet log. Returns the exit status: a session
// the log does not have is an error, a window with nothing in it is not.
int SayWhatWasLeftOut(const LogPrinter& printer, const sqllog::StatementFilter& filter) {
  const sqllog::VerdictCounts& verdicts = printer.verdicts();
  if (filter.session && verdicts.in_session() == 0) {
    const sqllog::SessionTable& sessions = printer.sessions();
    const std::string wanted = QuoteForMessage(*filter.session);
    if (sessions.size() == 0) {
      std::fprintf(stderr,
                   "sqlglean: log: no statement of session %s: no record read has a session field (the field "
                   "before the stamp, where a record has four fields or more before it)\n",
                   wanted.c_str());
      return kExitInputFailed;
    }
    constexpr std::size_t kShown = 10;
    std::string known;
    for (std::size_t k = 0; k < std::min(sessions.size(), kShown); ++k) {
      if (k != 0) known += ", ";
      known += QuoteForMessage(sessions[k].first) + " (" + std::to_string(sessions[k].second.statements) + ")";
    }
    if (sessions.size() > kShown) known += ", and " + std::to_string(sessions.size() - kShown) + " more";
    std::fprintf(stderr, "sqlglean: log: no statement of session %s; the log's sessions (statements): %s\n",
                 wanted.c_str(), known.c_str());
    return kExitInputFailed;
  }
  const std::uint64_t outside = verdicts.before + verdicts.after + verdicts.no_stamp;
  if (filter.window() && (outside != 0 || verdicts.kept == 0) && verdicts.in_session() != 0) {
    std::string window = filter.since ? "from " + StampText(*filter.since) : std::string();
    if (filter.until) window += std::string(filter.since ? " " : "") + "up to " + StampText(*filter.until);
    const std::string of_session = filter.session ? " of session " + QuoteForMessage(*filter.session) : "";
    const std::string kept =
        verdicts.kept == 0 ? "no statement" + of_session + " in the window"
                           : std::to_string(verdicts.kept) + " statement" + (verdicts.kept == 1 ? "" : "s") +
                                 of_session + " in the window";
    std::fprintf(stderr, "sqlglean: log: %s %s (%llu before it, %llu after it, %llu without a stamp)\n",
                 kept.c_str(), window.c_str(), static_cast<unsigned long long>(verdicts.before),
                 static_cast<unsigned long long>(verdicts.after), static_cast<unsigned long long>(verdicts.no_stamp));
  }
  return kExitDone;
}

}  // namespace

namespace {

// The inputs of one log set (a folder stands for its files), read one
// after another into `printer`; the
// names read are kept in `names` (which the statements point into) and
// listed in `read_names`. The exit status so far.
struct SetReading {
  LogCounts counts;
  std::vector<std::string> read_names;
  int status = kExitDone;
};

SetReading ReadLogSet(const std::vector<std::string>& paths, const LogOptions& options, const std::string& codeset,
                      bool progress, std::deque<std::string>& names, LogPrinter& printer,
                      io::DecoderShelf& decoders) {
  const PrintOptions& print = options.print;
  SetReading set;
  LogCounts& counts = set.counts;
  std::vector<std::string>& read_names = set.read_names;
  int& status = set.status;
  std::vector<std::string> inputs;
  if (!ExpandFolders(paths, inputs)) status = kExitInputFailed;
  for (const std::string& path : inputs) {
    const std::string name = InputName(path);
    FileSource source(path);
    if (!source.open()) {
      ReportOpenFailure("sqlglean: log: ", name, source.error());
      status = kExitInputFailed;
      continue;
    }
    // Compression is taken off first (told by the first bytes), then the
    // mark, if any, is read: it says how the text is to be read.
    io::DecodingSource decoded(source, &decoders);
    TextInput input(decoded, codeset);
    if (input.Start(Wait::kForever) == TextInput::kFailed) {
      ReportLogInputFailure(input, name, false);
      status = kExitInputFailed;
      continue;
    }
    const ChosenEncoding encoding = ChooseEncoding(input, codeset, options);
    if (input.failed()) {
      ReportLogInputFailure(input, name, false);
      status = kExitInputFailed;
      continue;
    }
    names.push_back(path);
    read_names.push_back(path);
    printer.set_file(&names.back(), encoding.name, encoding.origin);
    const bool converted = IsConverted(input.encoding());
    const bool compressed = decoded.compression() != io::Compression::kNone;
    // The bar counts text, which is the file's bytes only where nothing is
    // converted; a compressed file's bar counts the compressed bytes taken.
    const std::int64_t progress_size =
        progress && (compressed || !converted) && !input.streamed() ? ProgressBarSize(source.Size()) : 0;
    const std::unique_ptr<ProgressBar> bar = BarFor(name, progress_size);
    LogReadOptions read_options;
    read_options.workers = print.workers;
    read_options.threads = print.threads;
    read_options.want_other = print.listing == Listing::kOther;
    read_options.progress = BarProgress(bar.get());
    if (compressed && bar) {
      read_options.progress = [&bar, &decoded](std::int64_t) {
        bar->Update(static_cast<std::int64_t>(decoded.compressed_bytes_read()));
      };
    }
    // Only a listing written as it comes shows statements before their last
    // timing; the slowest, the summary and the report wait for it.
    read_options.hand_on_at_pause = printer.writes_as_it_goes();
    LogReadResult read;
    try {
      read = ReadLog(input, &names.back(), read_options, printer);
    } catch (const std::exception& error) {  // memory is told in the result: this is all else
      std::fprintf(stderr, "sqlglean: log: cannot read %s: %s\n", name.c_str(), error.what());
      status = kExitInputFailed;
      break;
    }
    counts += read.counts;
    if (read.failed) ReportLogInputFailure(input, name, true, compressed ? read.counts.lines : 0);
    if (const std::uint64_t line = printer.first_line_not_utf8(); line != 0) {
      std::fprintf(stderr,
                   "sqlglean: log: %s:%llu: bytes that are not UTF-8, in a log read as UTF-8 (its first bytes "
                   "beyond ASCII are); JSON and the report show each as U+FFFD (--encoding NAME reads the log "
                   "in another encoding)\n",
                   name.c_str(), static_cast<unsigned long long>(line));
    }
    // Fewer workers hold fewer blocks at once.
    const char* hint = print.workers > 1 ? " (try --jobs 1)" : "";
    if (read.ended_out_of_memory && read.counts.lines == 0) {
      std::fprintf(stderr, "sqlglean: log: out of memory reading %s: nothing of it was read%s\n", name.c_str(), hint);
    } else if (read.ended_out_of_memory) {
      std::fprintf(stderr,
                   "sqlglean: log: out of memory reading %s after line %llu: the rest of it was left out, what came "
                   "before it is shown%s\n",
                   name.c_str(), static_cast<unsigned long long>(read.counts.lines), hint);
    }
    // Said once: where the reading ended, statements before it may be missing too.
    const bool left_out = printer.TakeOutOfMemory() || read.out_of_memory;
    if (left_out && !read.ended_out_of_memory) {
      std::fprintf(stderr, "sqlglean: log: out of memory reading %s: some of its statements were left out%s\n",
                   name.c_str(), hint);
    }
    if (read.failed || left_out || read.ended_out_of_memory) status = kExitInputFailed;
    if (printer.write_failed()) break;
  }
  return set;
}

}  // namespace

int RunLog(const std::vector<std::string>& args) {
  LogOptions options;
  if (const std::optional<int> status = ParseLogOptions(args, options)) return *status;
  // The run's threads: started with the first input, kept for every other
  // one (the baseline's too), ended after the printers that borrow them.
  io::WorkerThreads threads;
  options.print.threads = &threads;
  io::DecoderShelf decoders;  // likewise the decoders, with their windows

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
  // The baseline's printer outlives the one compared with it.
  std::unique_ptr<LogPrinter> before_printer;
  std::vector<std::string> before_names;
  LogPrinter printer(print);
  if (!options.baseline.empty()) {
    // The baseline's groups, from a printer of its own that shows nothing.
    PrintOptions before_print = print;
    before_print.listing = Listing::kNone;
    before_print.report = false;
    before_print.slowest = 0;
    before_print.summary_json = false;
    before_print.keep_groups = true;
    // The window and the session choose among the logs read; the baseline
    // is read whole.
    before_print.filter = {};
    before_printer = std::make_unique<LogPrinter>(before_print);
    SetReading before = ReadLogSet(options.baseline, options, codeset, progress, names, *before_printer, decoders);
    status = before.status;
    before_printer->Finish(before.counts);
    if (before.status == kExitInputFailed && before.read_names.empty()) {
      std::fprintf(stderr, "sqlglean: log: no baseline log could be read: nothing is compared\n");
      return kExitInputFailed;
    }
    if (before_printer->summary().statements() == 0) {
      std::fprintf(stderr, "sqlglean: log: the baseline (%s) holds no statement: every group is new\n",
                   InputNames(before.read_names).c_str());
    }
    before_names = std::move(before.read_names);
  }
  SetReading after = ReadLogSet(options.inputs, options, codeset, progress, names, printer, decoders);
  if (after.status != kExitDone) status = after.status;
  LogCounts& counts = after.counts;
  std::vector<std::string>& read_names = after.read_names;
  try {
    if (before_printer) printer.CompareWith(*before_printer, before_names);
    printer.Finish(counts);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "sqlglean: log: out of memory ending the output of %s: its last part was not written\n",
                 InputNames(read_names).c_str());
    status = kExitInputFailed;
  }
  // Statements the filter left out are no cost of 0: said apart, below.
  const bool costless = printer.tidies() && !printer.any_cost() && (!print.filter.any() || printer.verdicts().kept != 0);
  if (!read_names.empty()) SayWhatIsMissing(counts, print, !options.html.empty(), costless);
  if (counts.statements != 0 && SayWhatWasLeftOut(printer, print.filter) != kExitDone) status = kExitInputFailed;
  if (!options.html.empty() && !WriteReport(printer, counts, read_names, options.html)) status = kExitInputFailed;
  if (printer.TakeOutOfMemory()) {
    std::fprintf(stderr, "sqlglean: log: out of memory ending the output of %s: some statements were left out%s\n",
                 InputNames(read_names).c_str(), print.workers > 1 ? " (try --jobs 1)" : "");
    status = kExitInputFailed;
  }
  if (printer.write_failed() || std::fflush(stdout) != 0) {
    std::perror("sqlglean: log: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace sqlglean::cli

#include "cli/log_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/log_file.h"
#include "cli/log_options.h"
#include "cli/log_run.h"
#include "cli/message_text.h"
#include "cli/progress_bar.h"
#include "io/byte_source.h"
#include "io/output.h"
#include "io/text_input.h"
#include "sqllog/log_input.h"
#include "sqllog/log_stream.h"

namespace sqlglean::cli {

using sqllog::LogCounts;
using sqllog::LogInputEvents;
using sqllog::LogLineStream;
using sqllog::ReadLogInput;

using io::EncodingName;
using io::FileSource;
using io::InputEncoding;
using io::IsConverted;
using io::LocaleCodeset;
using io::TextInput;
using io::Wait;

namespace {

// A pipe or terminal: line by line as it arrives; a pause puts out what is done.
LogFileResult ReadStream(TextInput& input, const std::string* file, const LogOptions& options, LogRun& run) {
  LogLineStream stream(file, run, options.listing == Listing::kOther);
  LogInputEvents events;
  events.line = [&stream](std::string_view line, std::uint64_t number) { stream.Line(line, number); };
  events.pause = [&stream, &run] {
    stream.Pause();
    run.Flush();
  };
  LogFileResult read;
  read.failed = !ReadLogInput(input, events);
  stream.Finish();
  run.Flush();
  read.counts = stream.counts();
  return read;
}

// The encoding UTF-16 and UTF-32 logs are converted to: the locale's, as format
// converts them, for output that shows the log's text as it is; UTF-8 where
// every output is UTF-8 anyway (--json, or --html alone), whatever the locale.
std::string ConvertedCodeset(const LogOptions& options) {
  return options.listing == Listing::kJson || options.listing == Listing::kNone ? "UTF-8" : LocaleCodeset();
}

// The encoding --json and --html read an input's text in: what its
// byte-order mark settles, else the one --encoding names.
std::string TextEncoding(InputEncoding mark, const std::string& converted_to, const LogOptions& options) {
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


void ReportInputFailure(const TextInput& input, const std::string& name, bool started) {
  if (input.conversion_failed()) {
    std::fprintf(stderr, "sqlglean: log: cannot convert %s from %s: %s%s\n", name.c_str(),
                 EncodingName(input.encoding()), EscapeForMessage(input.error()).c_str(),
                 started && input.streamed() ? "; what came before it is shown" : "; nothing of it is shown");
  } else {
    std::fprintf(stderr, "sqlglean: log: cannot read %s: %s%s\n", name.c_str(),
                 EscapeForMessage(input.error()).c_str(), started ? " (what came before it is shown)" : "");
  }
}

}  // namespace

int RunLog(const std::vector<std::string>& args) {
  LogOptions options;
  if (const std::optional<int> status = ParseLogOptions(args, options)) return *status;

  const bool prints_as_it_goes = options.listing == Listing::kText || options.listing == Listing::kJson ||
                                 options.listing == Listing::kOther;
  // The bar shares no terminal with output printed as it comes.
  const bool progress =
      io::StandardErrorIsTerminal() && !(prints_as_it_goes && io::StandardOutputIsTerminal());
  // A report that cannot be written is said before a long read, not after
  // (a directory, or a folder that is not there); the write says the rest.
  if (!options.html.empty()) {
    if (const int problem = io::OutputPathProblem(options.html); problem != 0) {
      std::fprintf(stderr, "sqlglean: log: cannot write the report %s: %s (no log was read)\n",
                   EscapeForMessage(options.html).c_str(), std::strerror(problem));
      return kExitInputFailed;
    }
  }
  const std::string codeset = ConvertedCodeset(options);
  int status = kExitDone;
  LogRun run(options);
  LogCounts counts;
  std::deque<std::string> names;  // the statements point at them
  std::vector<std::string> read_names;
  for (const std::string& path : options.inputs) {
    const std::string name = InputName(path);
    FileSource source(path);
    if (!source.open()) {
      std::fprintf(stderr, "sqlglean: log: cannot read %s: %s%s\n", name.c_str(), std::strerror(source.error()),
                   OpenHint(source.error()));
      status = kExitInputFailed;
      continue;
    }
    // The mark, if any, is read first: it says how the text is to be read.
    TextInput input(source, codeset);
    if (input.Start(Wait::kForever) == TextInput::kFailed) {
      ReportInputFailure(input, name, false);
      status = kExitInputFailed;
      continue;
    }
    names.push_back(path);
    read_names.push_back(path);
    run.set_file(&names.back(), TextEncoding(input.encoding(), codeset, options));
    const bool converted = IsConverted(input.encoding());
    // The bar counts text, which is the file's bytes only where nothing is converted.
    const std::int64_t progress_size = progress && !converted ? ProgressBarSize(source.Size()) : 0;
    const LogFileResult read = input.streamed() ? ReadStream(input, &names.back(), options, run)
                                                : ReadLogFile(input, &names.back(), options, run, progress_size);
    counts += read.counts;
    if (read.failed) ReportInputFailure(input, name, true);
    if (read.failed || read.out_of_memory) status = kExitInputFailed;
    if (run.write_failed()) break;
  }
  if (!run.Finish(counts, read_names)) status = kExitInputFailed;
  if (run.out_of_memory()) {
    std::fprintf(stderr, "sqlglean: log: out of memory: some statements were left out (try --jobs 1)\n");
    status = kExitInputFailed;
  }
  if (run.write_failed() || std::fflush(stdout) != 0) {
    std::perror("sqlglean: log: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace sqlglean::cli

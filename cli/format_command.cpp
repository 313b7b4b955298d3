/*
 * Runs the format command: each operand is opened, has any compression taken off, is read as text
 * in the locale's codeset and passed to FormatInput, which prints to standard output. A failure of
 * one input is said on standard error and sets the exit status to kExitInputFailed, but the next
 * input is still read. Only a failed write to standard output ends the run at once. The worker
 * threads and decoders are shared by every input, and output is flushed once after the last.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/message_text.h"
#include "io/byte_source.h"
#include "io/decoder.h"
#include "io/decoding_source.h"
#include "io/output.h"
#include "io/text_input.h"
#include "io/worker_threads.h"
#include "statements/format_input.h"

namespace sqlglean::cli {

using statements::FormatInput;
using statements::InputReport;

using io::FileSource;
using io::FlushOutput;
using io::LocaleCodeset;
using io::StandardOutput;
using io::TextInput;

int RunFormat(const std::vector<std::string>& args) {
  CommandOptions options;
  // A status from TakeCommandLine ends the command with it before any input is opened.
  if (const std::optional<int> status = TakeCommandLine(Command::kFormat, args, options)) return *status;
  const std::vector<std::string>& inputs = options.operands;

  const std::string codeset = LocaleCodeset();
  int status = kExitDone;
  // Kept from one input to the next: the threads, and the decoders with
  // their windows.
  io::WorkerThreads threads;
  io::DecoderShelf decoders;
  for (const std::string& path : inputs) {
    const std::string name = InputName(path);
    FileSource source(path);
    if (!source.open()) {
      ReportOpenFailure("sqlglean: ", name, source.error());
      status = kExitInputFailed;
      continue;
    }
    io::DecodingSource decoded(source, &decoders);  // compressed statements are read as their text
    TextInput input(decoded, codeset);
    StandardOutput out;
    InputReport report;
    try {
      report = FormatInput(input, options.lf, options.jobs, out, &threads);
    } catch (const std::bad_alloc&) {  // where the formatting could not go on
      std::fprintf(stderr, "sqlglean: out of memory reading %s: the rest of it was left out\n", name.c_str());
      status = kExitInputFailed;
      continue;
    }
    if (report.write_failed) {
      std::fprintf(stderr, "sqlglean: cannot write standard output: %s\n", std::strerror(errno));
      // Once standard output cannot be written, no later input's output could be shown either, so
      // the loop stops here.
      return kExitInputFailed;
    }
    if (report.formatting_out_of_memory) {
      std::fprintf(stderr, "sqlglean: out of memory formatting %s: some of its statements were left out%s\n",
                   name.c_str(), report.several_threads ? " (try --jobs 1)" : "");
      status = kExitInputFailed;
    }
    if (report.reading_out_of_memory) {
      std::fprintf(stderr, "sqlglean: out of memory reading %s: the rest of it was left out\n", name.c_str());
      status = kExitInputFailed;
    }
    if (input.failed()) {
      // Whether the input is streamed decides which message is given: a streamed input's earlier
      // part was already printed.
      ReportInputFailure("sqlglean: ", input, name,
                         input.streamed() ? "; what came before it was printed" : "; nothing of it was printed", "");
      status = kExitInputFailed;
    }
  }
  // The final flush can fail even when every write before it succeeded, and its failure overrides
  // the status gathered so far.
  if (!FlushOutput()) {
    std::fprintf(stderr, "sqlglean: cannot write standard output: %s\n", std::strerror(errno));
    return kExitInputFailed;
  }
  return status;
}

}  // namespace sqlglean::cli

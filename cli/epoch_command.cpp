#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/message_text.h"
#include "io/byte_source.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/text_input.h"
#include "sqlglean/sqlglean.hpp"

namespace sqlglean::cli {

using io::FileSource;
using io::FlushOutput;
using io::LineReader;
using io::LocaleCodeset;
using io::TextInput;
using io::WriteOutput;

namespace {

// Results are written in blocks of about this size, and before each wait
// for more input.
constexpr std::size_t kOutputBlock = std::size_t{1} << 16;

class EpochPrinter {
 public:
  explicit EpochPrinter(const CommandOptions& options) : options_(options) {}

  // One text: its result line (with --pair, the text, a TAB and the result,
  // empty when unreadable) goes to `out_`; an unreadable text is named on
  // standard error. False for an unreadable text.
  bool Convert(std::string_view text) {
    if (options_.pair) {
      out_ += text;
      out_ += '\t';
    }
    // The non-throwing form: no exception per unreadable line.
    const std::optional<std::int64_t> seconds = TryDateTextToSeconds(text);
    if (seconds) {
      char number[24];
      const std::to_chars_result written =
          options_.wide ? std::to_chars(number, number + sizeof number, *seconds)
                        : std::to_chars(number, number + sizeof number,
                                        static_cast<std::int32_t>(static_cast<std::uint32_t>(*seconds)));
      out_.append(number, written.ptr);
    }
    if (seconds || options_.pair) out_ += '\n';
    if (!seconds) {
      std::fprintf(stderr,
                   "sqlglean: epoch: cannot read %s as a date and time "
                   "(write year-month-day with '-', then an optional time: 2005-07-14 10:30:00)\n",
                   QuoteForMessage(text).c_str());
    }
    return seconds.has_value();
  }

  // Writes what is gathered once there is a block of it, or with `now`.
  bool Write(bool now) {
    if (out_.empty() || (!now && out_.size() < kOutputBlock)) return true;
    const bool written = WriteOutput(out_);
    out_.clear();
    return written && (!now || FlushOutput());
  }

 private:
  const CommandOptions& options_;
  std::string out_;
};

enum class StdinOutcome { kDone, kSomeUnreadable, kFailed, kWriteFailed };

// Each line of standard input is one text. From a pipe or a terminal each
// line is answered as it arrives: what is gathered is written and flushed
// before every wait for more.
StdinOutcome ConvertLines(EpochPrinter& printer) {
  FileSource source("-");
  if (!source.open()) {
    ReportOpenFailure("sqlglean: epoch: ", InputName("-"), source.error());
    return StdinOutcome::kFailed;
  }
  TextInput input(source, LocaleCodeset());
  LineReader reader(input);
  bool unreadable = false;
  try {
    std::string_view line;
    while (true) {
      const LineReader::Event event = reader.Next(line);
      if (event == LineReader::kEnd) break;
      if (event == LineReader::kLine) {
        if (!printer.Convert(line)) unreadable = true;
        if (!printer.Write(false)) return StdinOutcome::kWriteFailed;
      } else if (!printer.Write(true)) {  // kWaiting
        return StdinOutcome::kWriteFailed;
      }
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "sqlglean: epoch: out of memory reading standard input: the rest of it was left out\n");
    return printer.Write(true) ? StdinOutcome::kFailed : StdinOutcome::kWriteFailed;
  }
  if (input.failed()) {
    ReportInputFailure("sqlglean: epoch: ", input, InputName("-"), "", "");
    return StdinOutcome::kFailed;
  }
  return unreadable ? StdinOutcome::kSomeUnreadable : StdinOutcome::kDone;
}

}  // namespace

int RunEpoch(const std::vector<std::string>& args) {
  CommandOptions options;
  if (const std::optional<int> status = TakeCommandLine(Command::kEpoch, args, options)) return *status;
  const std::vector<std::string>& texts = options.operands;

  int status = kExitDone;
  EpochPrinter printer(options);
  bool write_failed = false;
  for (const std::string& text : texts) {
    if (io::IsStandardInput(text)) {
      if (!printer.Write(true)) {
        write_failed = true;
        break;
      }
      const StdinOutcome outcome = ConvertLines(printer);
      if (outcome == StdinOutcome::kWriteFailed) {
        write_failed = true;
        break;
      }
      if (outcome != StdinOutcome::kDone) status = kExitInputFailed;
    } else {
      if (!printer.Convert(text)) status = kExitInputFailed;
      if (!printer.Write(false)) {
        write_failed = true;
        break;
      }
    }
  }
  if (write_failed || !printer.Write(true)) {
    std::fprintf(stderr, "sqlglean: cannot write standard output: %s\n", std::strerror(errno));
    return kExitInputFailed;
  }
  return status;
}

}  // namespace sqlglean::cli

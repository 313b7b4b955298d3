#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/input.h"
#include "siebtidy/siebtidy.hpp"

namespace siebtidy::cli {
namespace {

struct EpochOptions {
  bool wide = false;
};

// One text: its result on standard output, or a line on standard error.
bool ConvertOne(std::string_view text, const EpochOptions& options, std::string& out) {
  char number[24];
  std::to_chars_result written{};
  // The non-throwing form: no exception per unreadable line.
  if (const std::optional<std::int64_t> seconds = TryDateTextToSeconds(text)) {
    written = options.wide ? std::to_chars(number, number + sizeof number, *seconds)
                           : std::to_chars(number, number + sizeof number,
                                           static_cast<int32_t>(static_cast<uint32_t>(*seconds)));
    out.append(number, written.ptr);
    out += '\n';
    return true;
  }
  std::fprintf(stderr,
               "siebtidy: epoch: cannot read '%.*s' as a date and time "
               "(write year-month-day with '-', then an optional time: 2005-07-14 10:30:00)\n",
               static_cast<int>(text.size()), text.data());
  return false;
}

}  // namespace

int RunEpoch(const std::vector<std::string>& args) {
  EpochOptions options;
  bool options_done = false;
  std::vector<std::string> texts;
  for (const std::string& arg : args) {
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      PrintHelp("epoch");
      return kExitDone;
    } else if (!options_done && arg == "--wide") {
      options.wide = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
      return UsageError("epoch: unknown option '" + arg + "'");
    } else {
      texts.push_back(arg);
    }
  }

  int status = kExitDone;
  std::string out;
  if (!texts.empty()) {
    for (const std::string& text : texts) {
      if (!ConvertOne(text, options, out)) status = kExitInputFailed;
    }
  } else {
    // Lines are converted as they arrive: memory stays flat on long inputs.
    std::string pending;
    char block[1 << 16];
    bool at_end = false;
    while (!at_end) {
      const std::size_t got = std::fread(block, 1, sizeof block, stdin);
      at_end = got < sizeof block;
      pending.append(block, got);
      std::size_t from = 0;
      for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', from)) {
        std::string_view line(pending.data() + from, end - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!ConvertOne(line, options, out)) status = kExitInputFailed;
        from = end + 1;
      }
      pending.erase(0, from);
      if (at_end && !pending.empty()) {  // a last line without a line end
        std::string_view line(pending);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!ConvertOne(line, options, out)) status = kExitInputFailed;
      }
      if (out.size() >= (1 << 16)) {
        if (!WriteOutput(out)) break;
        out.clear();
      }
    }
    if (std::ferror(stdin) != 0) {
      std::perror("siebtidy: epoch: cannot read standard input");
      status = kExitInputFailed;
    }
  }
  if (!WriteOutput(out) || std::fflush(stdout) != 0) {
    std::perror("siebtidy: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace siebtidy::cli

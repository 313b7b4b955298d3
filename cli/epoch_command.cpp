#include <cinttypes>
#include <cstdio>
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
  char number[32];
  try {
    if (options.wide) {
      std::snprintf(number, sizeof number, "%" PRId64 "\n", DateTextToSeconds(text));
    } else {
      std::snprintf(number, sizeof number, "%" PRId32 "\n", DateTextToSeconds32(text));
    }
  } catch (const DateTextError&) {
    std::fprintf(stderr,
                 "siebtidy: epoch: cannot read '%.*s' as a date and time "
                 "(write year-month-day with '-', then an optional time: 2005-07-14 10:30:00)\n",
                 static_cast<int>(text.size()), text.data());
    return false;
  }
  out += number;
  return true;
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
    std::string error;
    const std::optional<std::string> content = ReadInput("-", error);
    if (!content) {
      std::fprintf(stderr, "siebtidy: epoch: cannot read standard input: %s\n", error.c_str());
      return kExitInputFailed;
    }
    std::string_view rest = *content;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!ConvertOne(line, options, out)) status = kExitInputFailed;
      if (out.size() >= (1 << 20)) {  // keep memory flat on long inputs
        if (!WriteOutput(out)) break;
        out.clear();
      }
    }
  }
  if (!WriteOutput(out) || std::fflush(stdout) != 0) {
    std::perror("siebtidy: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace siebtidy::cli

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/input.h"
#include "cli/statement_splitter.h"
#include "siebtidy/siebtidy.hpp"

namespace siebtidy::cli {
namespace {

// With --lf every CR LF becomes LF; lone CRs stay.
void AppendWithLineEnds(std::string& out, std::string_view text, bool lf) {
  if (!lf) {
    out += text;
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
}

}  // namespace

int RunFormat(const std::vector<std::string>& args) {
  bool lf = false;
  bool options_done = false;
  std::vector<std::string> inputs;
  for (const std::string& arg : args) {
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      PrintHelp("format");
      return kExitDone;
    } else if (!options_done && arg == "--lf") {
      lf = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return UsageError("format: unknown option '" + arg + "'");
    } else {
      inputs.push_back(arg);
    }
  }
  if (inputs.empty()) inputs.push_back("-");

  int status = kExitDone;
  for (const std::string& path : inputs) {
    std::string error;
    const std::optional<std::string> content = ReadInput(path, error);
    if (!content) {
      std::fprintf(stderr, "siebtidy: cannot read %s: %s\n", InputName(path).c_str(), error.c_str());
      status = kExitInputFailed;
      continue;
    }
    std::string out;
    for (std::string_view statement : SplitStatements(*content)) {
      const std::string formatted = FormatStatement(statement);
      AppendWithLineEnds(out, formatted, lf);
      // Results are separated by a line end unless they end with one.
      if (formatted.empty() || (formatted.back() != '\n' && formatted.back() != '\r')) {
        out += lf ? "\n" : "\r\n";
      }
    }
    if (!WriteOutput(out)) {
      std::perror("siebtidy: cannot write standard output");
      return kExitInputFailed;
    }
  }
  if (std::fflush(stdout) != 0) {
    std::perror("siebtidy: cannot write standard output");
    return kExitInputFailed;
  }
  return status;
}

}  // namespace siebtidy::cli

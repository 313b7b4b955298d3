#include "cli/statement_output.h"

#include <vector>

#include "cli/line_ends.h"
#include "cli/statement_splitter.h"
#include "siebtidy/siebtidy.hpp"

namespace siebtidy::cli {
namespace {

std::string_view LineEnd(bool lf) { return lf ? "\n" : "\r\n"; }

bool EndsWithLineEnd(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// With `take` the result becomes `out` itself when it would be all of it,
// and its line end is left to the printer (RunLineEnd).
void AppendFormatted(std::string&& formatted, bool lf, bool take, std::string& out) {
  if (take && out.empty() && !lf && !formatted.empty()) {
    out = std::move(formatted);  // printed as it is: no copy
    return;
  }
  const bool needs_line_end = !EndsWithLineEnd(formatted);
  AppendWithLineEnds(out, formatted, lf);
  if (needs_line_end) out += LineEnd(lf);
}

}  // namespace

void AppendStatementOutput(std::string_view statement, bool lf, std::string& out) {
  AppendFormatted(FormatStatement(statement), lf, false, out);
}

std::string_view RunLineEnd(std::string_view run_output, bool lf) {
  return run_output.empty() || EndsWithLineEnd(run_output) ? std::string_view() : LineEnd(lf);
}

std::string FormatRun(const std::string& run, bool lf) {
  const std::vector<std::string_view> statements = SplitStatements(run);
  std::string out;
  for (std::string_view statement : statements) {
    std::string formatted = FormatStatement(statement);
    const bool one = statements.size() == 1;
    if (out.empty() && !(one && !lf)) out.reserve(run.size() + run.size() / 8 + 16);
    AppendFormatted(std::move(formatted), lf, one, out);
  }
  return out;
}

}  // namespace siebtidy::cli

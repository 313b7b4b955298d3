#include "cli/statement_output.h"

#include <vector>

#include "cli/line_ends.h"
#include "cli/statement_splitter.h"
#include "siebtidy/siebtidy.hpp"

namespace siebtidy::cli {
namespace {

// With `take` the result becomes `out` itself when it would be all of it.
void AppendFormatted(std::string&& formatted, bool lf, bool take, std::string& out) {
  const bool needs_line_end =
      formatted.empty() || (formatted.back() != '\n' && formatted.back() != '\r');
  if (take && out.empty() && !lf) {
    out = std::move(formatted);  // printed as it is: no copy
  } else {
    AppendWithLineEnds(out, formatted, lf);
  }
  if (needs_line_end) out += lf ? "\n" : "\r\n";
}

}  // namespace

void AppendStatementOutput(std::string_view statement, bool lf, std::string& out) {
  AppendFormatted(FormatStatement(statement), lf, true, out);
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

#include "statements/statement_output.h"

#include <vector>

#include "io/line_ends.h"
#include "sqlglean/sqlglean.hpp"
#include "statements/statement_splitter.h"

namespace sqlglean::statements {

using io::AppendWithLineEnds;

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

std::string FormatRun(std::string_view run, bool lf) {
  const std::vector<std::string_view> statements = SplitStatements(run);
  std::string out;
  if (statements.size() == 1 && !lf) {
    AppendFormatted(FormatStatement(statements.front()), lf, true, out);
    return out;
  }
  out.reserve(run.size() + run.size() / 8 + 16);
  for (std::string_view statement : statements) {
    if (lf) {
      AppendFormatted(FormatStatement(statement), lf, false, out);
      continue;
    }
    // Written straight into the run's output: no string each, no copy.
    const std::size_t start = out.size();
    AppendFormattedStatement(statement, out);
    if (!EndsWithLineEnd(std::string_view(out).substr(start))) out += LineEnd(lf);
  }
  return out;
}

}  // namespace sqlglean::statements

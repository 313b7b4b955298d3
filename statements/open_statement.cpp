#include "statements/open_statement.h"

#include <vector>

#include "io/line_ends.h"
#include "statements/statement_output.h"
#include "statements/statement_splitter.h"

namespace sqlglean::statements {

using io::CompleteLinesLength;
using io::IsLineEndByte;

namespace {

// Continuations that would change what comes before them in a result if
// the statement's select list, a quote or a comment were still open, or if
// the statement's last line end were still to be completed.
constexpr std::string_view kProbes[] = {
    "\n",  "X\r\n", "FROM Z\r\n", "' FROM Z\r\n", "\" FROM Z\r\n", "*/ FROM Z\r\n", ") FROM Z\r\n",
};

std::string Output(std::string_view statement, bool lf) {
  std::string out;
  AppendStatementOutput(statement, lf, out);
  return out;
}

std::string_view WithoutFinalLineEnd(std::string_view text) {
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (!text.empty() && IsLineEndByte(text.back())) return text.substr(0, text.size() - 1);
  return text;
}

}  // namespace

std::string OpenStatement::AtPause(std::string_view text) {
  const std::string_view lines = text.substr(0, CompleteLinesLength(text));
  if (lines.size() <= covered_ || ssqlutils::IsAllBlank(lines)) return {};
  const std::string whole = Output(lines, lf_);
  std::vector<std::string> probed;
  std::string probe_text(lines);
  for (std::string_view probe : kProbes) {
    probe_text.resize(lines.size());
    probe_text += probe;
    probed.push_back(Output(probe_text, lf_));
  }
  for (std::string_view candidate : {std::string_view(whole), WithoutFinalLineEnd(whole)}) {
    bool stable = candidate.starts_with(printed_) && candidate.size() > printed_.size();
    for (const std::string& result : probed) stable = stable && result.starts_with(candidate);
    if (stable) {
      std::string now(candidate.substr(printed_.size()));
      printed_.assign(candidate);
      covered_ = lines.size();
      return now;
    }
  }
  return {};
}

std::string OpenStatement::Complete(std::string_view run) {
  const std::vector<std::string_view> statements = SplitStatements(run);
  std::string out;
  for (std::size_t k = 0; k < statements.size(); ++k) {
    if (k > 0 || printed_.empty()) {
      AppendStatementOutput(statements[k], lf_, out);
      continue;
    }
    const std::string whole = Output(statements[k], lf_);
    if (whole.starts_with(printed_)) {
      out.append(whole, printed_.size());
    } else {
      // The probes missed a way the rest changed the start: the rest is
      // tidied on its own rather than printing a second, differing copy.
      AppendStatementOutput(statements[k].substr(covered_), lf_, out);
    }
  }
  printed_.clear();
  covered_ = 0;
  return out;
}

}  // namespace sqlglean::statements

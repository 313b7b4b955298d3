#include "logprint/session_traces.h"

namespace sqlglean::logprint {

void SessionTraces::Add(const sqllog::LogStatement& statement, std::string_view sql) {
  if (statement.session.empty()) return;
  auto found = traces_.find(std::string_view(statement.session));
  if (found == traces_.end()) {
    if (traces_.size() == kSessions) {
      ++untraced_;
      return;
    }
    found = traces_.emplace(statement.session, SessionTrace{}).first;
  }
  SessionTrace& trace = found->second;
  if (trace.steps.size() == kSteps) {
    ++trace.left_out;
    return;
  }
  TraceStep& step = trace.steps.emplace_back();
  step.seconds = statement.seconds;
  step.stamped = !std::string_view(statement.stamp).empty();
  step.cost_nanoseconds = statement.cost_nanoseconds;
  step.kind = statement.kind;
  step.file = statement.file;
  step.line = statement.line;
  // One line: runs of blanks and line ends as one space. A few bytes past
  // the length shown, so that the last character shown is whole in any
  // encoding; the page cuts it to characters once it is UTF-8.
  for (char c : sql) {
    if (step.text.size() >= kKeptBytes) break;
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank && (step.text.empty() || step.text.back() == ' ')) continue;
    step.text += blank ? ' ' : c;
  }
}

const SessionTrace* SessionTraces::Find(std::string_view session) const {
  const auto found = traces_.find(session);
  return found == traces_.end() ? nullptr : &found->second;
}

}  // namespace sqlglean::logprint

// Fuzz target: what `log --since STAMP --until STAMP --session ID` makes of
// any option text and any log.
//
// The input is the text of --since, of --until and of --session, each ended
// by a LF, then the log (read line by line, LF-separated).
//
// Checked for every input:
//  - a window's end is read exactly when the date conversion reads it and
//    it is not a time alone (on 1899-12-30), and then to the same seconds;
//  - each statement's verdict is the one a plain model gives (its session
//    compared byte for byte first, then its stamp against the window), and
//    the verdicts counted add up to the statements;
//  - the session table counts every statement once, in its session or
//    apart, with the session's earliest and latest stamps among its own and
//    a cost that never wraps below 0;
//  - the listing's note for a statement is one line, whatever the session
//    and stamp hold;
//  - nothing crashes, leaks or reads out of bounds (ASan, UBSan).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "library/startup.h"
#include "logprint/log_text.h"
#include "sqlglean/sqlglean.hpp"
#include "sqllog/log_stream.h"
#include "sqllog/session_table.h"
#include "sqllog/statement_filter.h"

namespace {

using namespace sqlglean::sqllog;

struct Collected : LogSink {
  std::vector<LogStatement> statements;
  void Statement(LogStatement&& statement) override { statements.push_back(std::move(statement)); }
  void Other(std::string_view, std::uint64_t, OtherLine) override {}
};

// Takes the text up to the next LF, or all that is left.
std::string_view TakeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

std::optional<std::int64_t> WindowEnd(std::string_view text) {
  std::int64_t seconds = 0;
  const WindowStamp read = ReadWindowStamp(text, seconds);
  const std::optional<std::int64_t> model = sqlglean::TryDateTextToSeconds(text);
  const bool time_alone = model && *model >= -2209161600 && *model < -2209161600 + 86400;
  FUZZ_CHECK((read == WindowStamp::kRead) == (model && !time_alone));
  FUZZ_CHECK((read == WindowStamp::kTimeAlone) == (model && time_alone));
  if (read != WindowStamp::kRead) return std::nullopt;
  FUZZ_CHECK(seconds == *model);
  return seconds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sqlglean::library::StartUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(bytes), size);
  StatementFilter filter;
  filter.since = WindowEnd(TakeLine(rest));
  filter.until = WindowEnd(TakeLine(rest));
  const std::string_view session = TakeLine(rest);
  if (!session.empty()) filter.session = std::string(session);

  const std::string file = "fuzz.log";
  Collected sink;
  LogLineStream stream(&file, sink);
  std::uint64_t number = 0;
  while (!rest.empty()) stream.Line(TakeLine(rest), ++number);
  stream.Finish();

  VerdictCounts counts;
  SessionTable table;
  std::optional<sqlglean::logprint::PreviousInSession> previous;
  for (const LogStatement& statement : sink.statements) {
    const Verdict verdict = Judge(filter, statement);
    counts.Add(verdict);
    const bool stamped = !std::string_view(statement.stamp).empty();
    Verdict model = Verdict::kKept;
    if (filter.session && statement.session != *filter.session) {
      model = Verdict::kOtherSession;
    } else if (filter.window() && !stamped) {
      model = Verdict::kNoStamp;
    } else if (filter.since && statement.seconds < *filter.since) {
      model = Verdict::kBefore;
    } else if (filter.until && statement.seconds >= *filter.until) {
      model = Verdict::kAfter;
    }
    FUZZ_CHECK(verdict == model);
    table.Add(statement);

    std::string note;
    sqlglean::logprint::AppendSessionNote(statement, previous ? &*previous : nullptr, true, note);
    FUZZ_CHECK(note.starts_with("-- ") && note.ends_with('\n'));
    FUZZ_CHECK(note.find_first_of("\r\n") == note.size() - 1);
    previous = sqlglean::logprint::PreviousInSession{stamped, statement.seconds, statement.cost_nanoseconds};
  }
  FUZZ_CHECK(counts.in_session() + counts.other_session == sink.statements.size());

  std::uint64_t in_sessions = 0;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const auto& [name, stats] = table[k];
    FUZZ_CHECK(!name.empty() && table.Find(name) == &stats);
    FUZZ_CHECK(stats.statements != 0 && stats.cost_nanoseconds >= 0);
    FUZZ_CHECK(stats.first_seconds <= stats.last_seconds);
    std::uint64_t own = 0;
    for (const LogStatement& statement : sink.statements) {
      if (statement.session != name) continue;
      ++own;
      if (std::string_view(statement.stamp).empty()) continue;
      FUZZ_CHECK(stats.first_seconds <= statement.seconds && statement.seconds <= stats.last_seconds);
    }
    FUZZ_CHECK(own == stats.statements);
    in_sessions += stats.statements;
  }
  FUZZ_CHECK(in_sessions + table.without_session() == sink.statements.size());
  return 0;
}

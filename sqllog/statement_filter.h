// Which statements a reading keeps: those of one session, those whose stamp
// lies in a window of time, or both. Judged on the statement alone, so a
// worker may leave a statement untidied where the verdict cannot change.
#ifndef SQLGLEAN_SQLLOG_STATEMENT_FILTER_H_
#define SQLGLEAN_SQLLOG_STATEMENT_FILTER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sqllog/log_statement.h"

namespace sqlglean::sqllog {

// What a window's end reads as (ReadWindowStamp).
enum class WindowStamp { kRead, kUnreadable, kTimeAlone };

// Reads a window's end as the date conversion reads a stamp (the one `epoch`
// uses), to whole seconds since 1970. A time without a date is refused: the
// conversion puts it on 1899-12-30, before any log.
WindowStamp ReadWindowStamp(std::string_view text, std::int64_t& seconds);

struct StatementFilter {
  // The window, in seconds since 1970: from `since` on (inclusive) to
  // before `until` (exclusive), so that two neighbouring windows share no
  // second and "--until 11:00" ends an hour started at 10:00.
  std::optional<std::int64_t> since;
  std::optional<std::int64_t> until;
  // The session's statements alone, its id compared byte for byte.
  std::optional<std::string> session;

  bool window() const { return since || until; }
  bool any() const { return window() || session.has_value(); }
};

// Why a statement is kept or left out; a statement of another session is
// not judged by the window.
enum class Verdict { kKept, kOtherSession, kNoStamp, kBefore, kAfter };

// The statement's verdict. A statement still waiting for its stamp
// (stamp_follows) is judged as it stands: without one.
Verdict Judge(const StatementFilter& filter, const LogStatement& statement);

// Whether the verdict may still change once the reading goes on: the stamp,
// and with it the session, may come with the next record.
inline bool VerdictFinal(const LogStatement& statement) { return !statement.stamp_follows; }

// The verdicts counted.
struct VerdictCounts {
  std::uint64_t kept = 0;
  std::uint64_t other_session = 0;
  std::uint64_t no_stamp = 0;
  std::uint64_t before = 0;
  std::uint64_t after = 0;

  void Add(Verdict verdict);
  // Statements of the session judged by the window (all, with no session).
  std::uint64_t in_session() const { return kept + no_stamp + before + after; }
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_STATEMENT_FILTER_H_

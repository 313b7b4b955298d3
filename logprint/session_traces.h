// What each session ran, in order, for the report's trace of a session: a
// line for each statement (stamp, cost, kind, where, its text's start).
// Bounded whatever the log: the first kSessions sessions are traced, each
// to kSteps statements; the rest are counted.
#ifndef SQLGLEAN_LOGPRINT_SESSION_TRACES_H_
#define SQLGLEAN_LOGPRINT_SESSION_TRACES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sqllog/log_statement.h"
#include "sqllog/text_hash.h"

namespace sqlglean::logprint {

struct TraceStep {
  std::int64_t seconds = 0;
  bool stamped = false;
  std::int64_t cost_nanoseconds = 0;
  std::string kind;
  const std::string* file = nullptr;
  std::uint64_t line = 0;
  std::string text;  // the tidied text's first kKeptBytes, on one line
};

struct SessionTrace {
  std::vector<TraceStep> steps;
  std::uint64_t left_out = 0;  // statements past kSteps
};

class SessionTraces {
 public:
  static constexpr std::size_t kSessions = 1000;
  static constexpr std::size_t kSteps = 200;
  static constexpr std::size_t kTextBytes = 160;  // shown of a step's text, in UTF-8
  static constexpr std::size_t kKeptBytes = kTextBytes + 8;

  // The statement as a step of its session's trace (none for a statement
  // without a session). May throw std::bad_alloc.
  void Add(const sqllog::LogStatement& statement, std::string_view sql);
  // The session's trace, or null where it was not traced.
  const SessionTrace* Find(std::string_view session) const;
  // Sessions seen beyond the first kSessions, whose traces were not kept.
  std::uint64_t untraced() const { return untraced_; }

 private:
  std::unordered_map<std::string, SessionTrace, sqllog::TextHash, std::equal_to<>> traces_;
  std::uint64_t untraced_ = 0;
};

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_SESSION_TRACES_H_

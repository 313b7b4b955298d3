// The log's sessions, each with how many statements it ran, what they cost
// and when: what a user's session did, at a glance. Memory grows with the
// number of sessions, never with the number of statements.
#ifndef SQLGLEAN_SQLLOG_SESSION_TABLE_H_
#define SQLGLEAN_SQLLOG_SESSION_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sqllog/log_statement.h"
#include "sqllog/text_hash.h"

namespace sqlglean::sqllog {

struct SessionStats {
  std::uint64_t statements = 0;
  std::int64_t cost_nanoseconds = 0;  // the sum of their costs, held at the largest (AddNanoseconds)
  // The earliest and the latest stamp by time, not by place in the log
  // (files may be given in any order); empty while none had a stamp.
  StampText first_stamp;
  StampText last_stamp;
  std::int64_t first_seconds = 0;
  std::int64_t last_seconds = 0;
};

class SessionTable {
 public:
  using Entry = std::pair<const std::string, SessionStats>;

  // Counts the statement in its session; one without a session apart. May
  // throw std::bad_alloc, and the table is then as it was.
  void Add(const LogStatement& statement);

  // The sessions in the order they were first seen.
  std::size_t size() const { return order_.size(); }
  const Entry& operator[](std::size_t k) const { return *order_[k]; }
  const SessionStats* Find(std::string_view session) const;
  // Statements whose record had no session field.
  std::uint64_t without_session() const { return without_session_; }

 private:
  // Looked up by a statement's view of its session.
  std::unordered_map<std::string, SessionStats, TextHash, std::equal_to<>> sessions_;
  std::vector<Entry*> order_;  // the map's nodes stay where they are
  std::uint64_t without_session_ = 0;
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_SESSION_TABLE_H_

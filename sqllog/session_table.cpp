/*
 * Counts each statement under its session string and keeps the earliest and latest stamp by
 * seconds. The map holds the stats, and `order_` points at its nodes in first-seen order for
 * indexed reading. Statements without a session only raise a separate count. Find looks a session
 * up by view, with no string made.
 */
#include "sqllog/session_table.h"

#include <algorithm>

namespace sqlglean::sqllog {

void SessionTable::Add(const LogStatement& statement) {
  if (statement.session.empty()) {
    ++without_session_;
    return;
  }
  auto found = sessions_.find(std::string_view(statement.session));
  if (found == sessions_.end()) {
    // Room first, grown by doubling: a throw below leaves both as they were.
    if (order_.size() == order_.capacity()) order_.reserve(std::max<std::size_t>(16, 2 * order_.size()));
    found = sessions_.emplace(statement.session, SessionStats{}).first;
    // The node's address stays valid through later rehashes, so this pointer does too.
    order_.push_back(&*found);
  }
  SessionStats& stats = found->second;
  ++stats.statements;
  stats.cost_nanoseconds = AddNanoseconds(stats.cost_nanoseconds, statement.cost_nanoseconds);
  if (std::string_view(statement.stamp).empty()) return;
  const bool first_stamp = std::string_view(stats.first_stamp).empty();
  // Strict comparisons keep the earlier-seen stamp on a tie: two statements both at 100 seconds
  // leave the first one as both first and last.
  if (first_stamp || statement.seconds < stats.first_seconds) {
    stats.first_stamp = statement.stamp;
    stats.first_seconds = statement.seconds;
  }
  if (first_stamp || statement.seconds > stats.last_seconds) {
    stats.last_stamp = statement.stamp;
    stats.last_seconds = statement.seconds;
  }
}

const SessionStats* SessionTable::Find(std::string_view session) const {
  const auto found = sessions_.find(session);
  return found == sessions_.end() ? nullptr : &found->second;
}

}  // namespace sqlglean::sqllog

// Pairs the timing lines that name an earlier statement with it, and hands
// statements on, in log order, once no timing line can reach them any more.
#ifndef SQLGLEAN_SQLLOG_LOG_JOINER_H_
#define SQLGLEAN_SQLLOG_LOG_JOINER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sqllog/log_id_table.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_statement.h"

namespace sqlglean::sqllog {

// What a sink made of a block of statements on the worker that read them
// (LogBlockSink::PrepareBlock). The reading keeps it with the block and
// hands it back with it (LogSink::Statements), never looking inside.
class SinkBlock {
 public:
  virtual ~SinkBlock() = default;
};

// A timing that came after its statement was handed on at a pause (a pipe
// waits while a slow fetch runs): it names its statement, to be added to
// what was written of it.
struct LogLateTiming {
  const std::string* file = nullptr;  // the statement's input
  std::uint64_t statement_line = 0;   // of its header
  std::string kind;
  std::string id;
  std::string phase;
  std::int64_t nanoseconds = 0;
  std::uint64_t line = 0;  // of the timing
};

// Where finished statements and other lines go.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // A statement with all its timings; statements arrive in log order.
  virtual void Statement(LogStatement&& statement) = 0;
  // The same for a block of them, handed on whole, with what the sink made
  // of them where it made something (null where not).
  virtual void Statements(std::vector<LogStatement>&& statements, std::unique_ptr<SinkBlock>&& /*made*/) {
    for (LogStatement& statement : statements) Statement(std::move(statement));
  }
  // A line counted under other lines, when they are wanted.
  virtual void Other(std::string_view line, std::uint64_t number, OtherLine kind) = 0;
  // A timing of a statement handed on already (LogJoiner::HandOnAll at a pause).
  virtual void LateTiming(const LogLateTiming& /*timing*/) {}
};

// What a joiner does with a timing line it has decided on: adds it to
// `statement` (null: none in reach), or counts it under other lines, passed
// to the sink when they are wanted.
void DecideTiming(const LogTimingLine& timing, LogStatement* statement, LogCounts& counts,
                  const std::function<void(std::uint64_t, LineUse)>& observer, bool want_other, LogSink& sink);

// A timing line reaches the latest statement with its id among the last
// kOpenStatements statements started before it, while the texts of those held
// stay under kOpenBytes. Older statements are handed on, so memory stays
// bounded however long the log is.
inline constexpr std::uint64_t kOpenStatements = 256;
inline constexpr std::size_t kOpenBytes = std::size_t{64} << 20;

// The reach rule by count, the one place it is written: a timing line that
// comes after `started` statements have started (statements_before) may
// reach the statement numbered `index` (from 0, in log order) only when it
// is among the last kOpenStatements of them. Once statement n has started,
// no later timing reaches those before n + 1 - kOpenStatements, so they can
// be handed on.
inline bool InReach(std::uint64_t index, std::uint64_t started) { return index + kOpenStatements >= started; }

// Statements handed on at a pause, while a timing may still reach them: a
// timing that names one goes to the sink as a late timing
// (LogSink::LateTiming). Both joiners keep them so.
class GoneStatements {
 public:
  // The statement numbered `index` in the input has been handed on.
  void Remember(std::uint64_t index, const LogStatement& statement);
  // Statement `started` - 1 has started: those out of reach are let go.
  void Started(std::uint64_t started);
  // Whether the timing names one of them; if so, the sink has it and it is
  // counted.
  bool Late(const LogTimingLine& timing, LogSink& sink, LogCounts& counts,
            const std::function<void(std::uint64_t, LineUse)>& observer);

 private:
  struct Gone {
    std::uint64_t index = 0;
    const std::string* file = nullptr;
    std::uint64_t line = 0;
    std::string kind;
    std::string id;
    std::string session;
  };
  std::vector<Gone> gone_;  // in input order
};

class LogJoiner {
 public:
  explicit LogJoiner(LogSink& sink, bool want_other = false);
  LogJoiner(const LogJoiner&) = delete;
  LogJoiner& operator=(const LogJoiner&) = delete;

  // The reader's statements, all of them, in order.
  void Statement(LogStatement&& statement);
  // A timing the reader passed on, its statements_before counted over the
  // whole input. Before it, every statement but the latest of those must
  // have been given.
  void Timing(const LogTimingLine& timing);
  // Everything held goes on: the input has paused or ended. After a pause
  // (`remember`), a timing that would have reached one of them still
  // reaches it, as a late timing (LogSink::LateTiming).
  void HandOnAll(bool remember = false);

  // The timing lines it decided on: timings and unmatched ones.
  const LogCounts& counts() const { return counts_; }
  std::uint64_t statements() const { return received_; }

  void set_line_observer(std::function<void(std::uint64_t, LineUse)> observer) {
    observer_ = std::move(observer);
  }

 private:
  void HandOnOldest();
  std::uint64_t FindHeld(const LogTimingLine& timing);
  // The held statement of that index (oldest_ to received_ - 1).
  LogStatement& Held(std::uint64_t index) { return held_[index % held_.size()]; }

  LogSink& sink_;
  bool want_other_;
  // The statements held, in a ring of kOpenStatements + 1 slots taken once:
  // no allocation per statement on the joining thread.
  std::vector<LogStatement> held_;
  std::uint64_t oldest_ = 0;  // the index of the oldest held
  IdTable latest_by_id_;  // id to the index of its latest held statement
  std::uint64_t received_ = 0;
  std::size_t held_bytes_ = 0;
  LogCounts counts_;
  std::function<void(std::uint64_t, LineUse)> observer_;
  GoneStatements gone_;
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_JOINER_H_

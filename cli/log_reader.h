// Turns the lines of a server SQL log into statements, each with its bind
// values and timings, and accounts for every other line.
#ifndef SIEBTIDY_CLI_LOG_READER_H_
#define SIEBTIDY_CLI_LOG_READER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cli/log_record.h"
#include "cli/log_statement.h"

namespace siebtidy::cli {

// What a line was taken for. Every line is exactly one of these.
enum class LineUse {
  kStatement,  // a statement's header record or a line of its text
  kBind,       // a bind value of the latest statement
  kTiming,     // a phase time of a statement
  kOther,      // anything else (see OtherLine)
};

// Why a line is counted under other lines.
enum class OtherLine {
  kBeforeFirstRecord,  // a line before the input's first record
  kRecord,             // a record that is neither a statement, a bind nor a timing
  kContinuation,       // a line continuing such a record, a bind or a timing
  kUnmatchedTiming,    // a timing whose id names no open statement
  kUnmatchedBind,      // a bind with no statement to belong to
};
inline constexpr int kOtherLineKinds = 5;

struct LogCounts {
  std::uint64_t lines = 0;
  std::uint64_t records = 0;  // lines that start a record, of any kind
  std::uint64_t statements = 0;
  std::uint64_t statement_lines = 0;
  std::uint64_t bind_lines = 0;
  std::uint64_t timing_lines = 0;
  std::uint64_t other_lines = 0;
  std::uint64_t other_by_kind[kOtherLineKinds] = {};

  LogCounts& operator+=(const LogCounts& more);
};

// Where the reader's results go.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // A finished statement; statements arrive in the order of their headers.
  virtual void Statement(LogStatement statement) = 0;
  // A line counted under other lines, as it arrived, when they are wanted.
  virtual void Other(std::string_view line, std::uint64_t number, OtherLine kind) = 0;
};

// How long a statement stays open for timing lines: a timing line belongs to
// the latest statement with its id among the last kOpenStatements, while their
// texts stay under kOpenBytes. Older statements are handed on, so memory stays
// bounded however long the log is.
inline constexpr std::size_t kOpenStatements = 256;
inline constexpr std::size_t kOpenBytes = std::size_t{64} << 20;

// Reads one input, line by line, in order. Records are told apart by shape
// (see ParseRecordLine); a line of any other shape continues the record above.
class LogReader {
 public:
  // `file` names the input in the statements; it must outlive the reader.
  // With `want_other`, other lines are passed to the sink's Other.
  LogReader(const std::string* file, LogSink& sink, bool want_other = false);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // One line, without its line end; numbers rise by one from 1.
  void Line(std::string_view line, std::uint64_t number);

  // The input has paused (a pipe with nothing to read for a while): the
  // oldest statements that have their timings, or can get no more, are
  // handed on now rather than when later statements push them out.
  void Pause();

  // The input ended: every statement still open is handed on.
  void Finish();

  const LogCounts& counts() const { return counts_; }

  // For tests: called once for every line with what it was taken for.
  void set_line_observer(std::function<void(std::uint64_t, LineUse)> observer) {
    observer_ = std::move(observer);
  }

 private:
  struct Open;
  enum class Current { kNothing, kStatement, kOther };

  void StartStatement(const LogRecordLine& record, const StatementHeader& header, std::uint64_t number);
  void EndText();
  void HandOn();
  void HandOnOldest();
  void Use(std::uint64_t number, LineUse use);
  void CountOther(std::string_view line, std::uint64_t number, OtherLine kind);

  const std::string* file_;
  LogSink& sink_;
  bool want_other_;
  StampReader stamps_;
  LogCounts counts_;
  Current current_ = Current::kNothing;
  std::deque<std::unique_ptr<Open>> open_;  // in the order of their headers
  std::unordered_map<std::string, Open*> by_id_;  // the latest open statement per id
  Open* latest_ = nullptr;  // the latest statement, while it is open
  std::size_t open_bytes_ = 0;
  std::size_t text_kept_ = 0;  // the current text up to its last non-blank line
  std::function<void(std::uint64_t, LineUse)> observer_;
};

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_LOG_READER_H_

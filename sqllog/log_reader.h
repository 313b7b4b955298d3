// Turns the lines of a server SQL log into statements with their text and
// bind values, and accounts for every other line. Timing lines that name an
// earlier statement are left to a LogJoiner (log_joiner.h), so that a log can
// be read in blocks on several threads with the same result.
#ifndef SQLGLEAN_SQLLOG_LOG_READER_H_
#define SQLGLEAN_SQLLOG_LOG_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqllog/log_record.h"
#include "sqllog/log_statement.h"

namespace sqlglean::sqllog {

// What a line was taken for. Every line is exactly one of these.
enum class LineUse {
  kStatement,  // a statement's header record or a line of its text
  kBind,       // a bind value of the latest statement, or its echo
  kTiming,     // a phase time of a statement
  kOther,      // anything else (see OtherLine)
};

// Why a line is counted under other lines.
enum class OtherLine {
  kBeforeFirstRecord,  // a line before the input's first record
  kRecord,             // a record that is neither a statement, a bind nor a timing
  kContinuation,       // a line continuing such a record, a bind or a timing
  kUnmatchedTiming,    // a timing whose id names no statement in reach
  kUnmatchedBind,      // a bind with no statement to belong to
};
inline constexpr int kOtherLineKinds = 5;

struct LogCounts {
  std::uint64_t lines = 0;
  std::uint64_t records = 0;  // lines that start a record, of any kind
  std::uint64_t statements = 0;
  std::uint64_t statement_lines = 0;
  std::uint64_t bind_lines = 0;
  std::uint64_t bind_echo_lines = 0;  // binds echoed by a second record, for a value a bind line gave
  // Of the records, those that started a statement, gave a bind value (or
  // echoed one) and told a timing; the rest are other records.
  std::uint64_t statement_records = 0;
  std::uint64_t bind_records = 0;
  std::uint64_t bind_echo_records = 0;
  std::uint64_t timing_records = 0;
  std::uint64_t timing_lines = 0;
  std::uint64_t other_lines = 0;
  std::uint64_t other_by_kind[kOtherLineKinds] = {};

  LogCounts& operator+=(const LogCounts& more);
  void CountOther(OtherLine kind) {
    ++other_lines;
    ++other_by_kind[static_cast<int>(kind)];
  }
};

// A timing line for a statement other than the latest: which one it belongs
// to depends on statements the reader may not have seen (LogJoiner).
struct LogTimingLine {
  std::uint64_t line = 0;
  std::string id;
  std::string phase;
  std::int64_t nanoseconds = 0;
  std::uint64_t statements_before = 0;  // statements the reader had started before it
  std::string text;  // the line itself, when other lines are wanted
  // A timing that names no cursor: `id` holds the session of its record
  // (empty where records tell none), and it belongs to the latest statement
  // of that session (of all, where empty).
  bool by_session = false;
  bool record = true;  // a record of its own, not a line after one
};

// Where a reader's results go.
class LogReaderEvents {
 public:
  virtual ~LogReaderEvents() = default;
  // A statement whose text and binds are complete: when the next statement
  // starts, or at the end. In the order of their headers.
  virtual void Statement(LogStatement&& statement) = 0;
  // Where the next statement is built: a new one, kept by these events, that
  // no one else touches until StatementInPlace() hands it on instead of
  // Statement(). Null (the default): the reader builds it in its own place.
  virtual LogStatement* PlaceForStatement() { return nullptr; }
  virtual void StatementInPlace() {}
  virtual void Timing(LogTimingLine timing) = 0;
  // A line counted under other lines, when they are wanted.
  virtual void Other(std::string_view line, std::uint64_t number, OtherLine kind) = 0;
};

// Reads one input, or one block of it, line by line. Records are told apart
// by shape (see ParseRecordLine); a line of any other shape continues the
// record above. Binds belong to the latest statement, and so do timings that
// name its id: the latest statement is the latest with any id.
class LogReader {
 public:
  // `file` names the input in the statements; it must outlive the reader.
  // With `want_other`, other lines (and the text of timing lines) are passed on.
  LogReader(const std::string* file, LogReaderEvents& events, bool want_other = false);
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // One line, without its line end; numbers rise by one from 1.
  void Line(std::string_view line, std::uint64_t number);
  // The same when it is known whether the line holds a TAB: without one, it
  // is no record.
  void Line(std::string_view line, std::uint64_t number, bool has_tab);

  // Whether lines now would continue a statement's text where it lies (a
  // block held whole, CR LF between its lines so far): PlainLines may take
  // them.
  bool takes_plain_lines() const { return current_ == Current::kStatement && in_place_ && tab_records_seen_; }
  // Lines that hold no TAB (so none is a record), whole, each with its line
  // end, numbered from `first`: taken as Line takes them one by one, where
  // they continue a statement's text in place, every line end is CR LF and
  // they follow its last line directly. Returns how many were taken: all of
  // them, or none (then Line takes them).
  std::uint64_t PlainLines(std::string_view lines, std::uint64_t first);

  // The input has paused: the latest statement goes on now if it has its
  // timings, else it waits for them.
  void Pause();

  // The input ended: the latest statement goes on.
  void Finish();

  const LogCounts& counts() const { return counts_; }
  std::uint64_t statements_started() const { return counts_.statements; }

  // The caller promises that the bytes of every line it passes stay where
  // they are while the statements are in use (a block held whole in
  // memory): a statement's text is then put together once, at its end, or,
  // where its lines are joined by CR LF already, left where it is.
  void set_lines_stay(bool stay) { lines_stay_ = stay; }

  // For tests: called for every line the reader decides on (all but the
  // timings it passes on) with what it was taken for.
  void set_line_observer(std::function<void(std::uint64_t, LineUse)> observer) {
    observer_ = std::move(observer);
  }

 private:
  enum class Current { kNothing, kStatement, kBind, kOther };

  void HandOnLatest();
  void NotRecord(std::string_view line, std::uint64_t number);
  void OtherForms(std::string_view line, std::uint64_t number, const LogRecordLine& record);
  void StartStatement(std::uint64_t number, std::string_view kind, std::string_view id, std::string_view text);
  void SessionTiming(std::string_view line, std::uint64_t number, std::string_view phase, std::int64_t nanoseconds,
                     std::string_view session, bool is_record);
  void EndText();
  void LeavePlace();
  void Use(std::uint64_t number, LineUse use) {
    if (observer_) observer_(number, use);
  }
  void CountOther(std::string_view line, std::uint64_t number, OtherLine kind);

  const std::string* file_;
  LogReaderEvents& events_;
  bool want_other_;
  StampReader stamps_;
  LogCounts counts_;
  Current current_ = Current::kNothing;
  // The latest statement, until it goes on: in the place the events gave
  // (in_their_place_), or in own_latest_.
  LogStatement* latest_ = nullptr;
  bool in_their_place_ = false;
  std::optional<LogStatement> own_latest_;
  std::size_t text_kept_ = 0;  // its text up to its last non-blank line
  std::string* bind_value_ = nullptr;  // the value of the latest bind, while its lines go on
  std::string bind_blank_lines_;       // blank lines after it, until a line with more comes
  bool bind_echo_ = false;             // the latest bind is an echo: its lines go to echo_value_
  std::string echo_value_;
  std::vector<std::uint32_t> bind_line_numbers_;  // the latest statement's binds given by bind lines
  bool tab_records_seen_ = false;   // a record with TABs came: no line is read by its spaces
  bool continuation_seen_ = false;  // a line with more than blanks followed the latest record
  bool record_blank_ = false;       // the latest record's message is blank
  std::string record_session_;      // the latest record's session, where its lines may need it
  bool awaiting_stamp_ = false;
  bool latest_from_text_ = false;  // the latest statement is SQL text whose header was not there     // the latest statement had no header: the next record stamps it
  bool lines_stay_ = false;
  // Where lines stay, the text is left where it is while its lines follow
  // the header in the bytes with CR LF between them (in place): it ends at
  // kept_end_. Else its lines after the header are kept as views.
  bool in_place_ = false;
  const char* text_end_ = nullptr;  // in place: the end of the last line so far
  const char* kept_end_ = nullptr;  // in place: the end of the last non-blank line, or of the header
  std::vector<std::string_view> text_lines_;  // not in place: the text's lines after the header
  std::size_t lines_kept_ = 0;                // of them, up to the last non-blank one
  std::function<void(std::uint64_t, LineUse)> observer_;
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_READER_H_

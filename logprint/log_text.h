// The log command's text output: each statement under comment lines that
// say when it ran, what it cost and with which values. Bytes stay as the log
// has them.
#ifndef SQLGLEAN_LOGPRINT_LOG_TEXT_H_
#define SQLGLEAN_LOGPRINT_LOG_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/output.h"
#include "sqllog/log_joiner.h"
#include "sqllog/log_statement.h"

namespace sqlglean::logprint {

// Nanoseconds as seconds with at least three decimals: "0.812", "12.000",
// "0.0005".
std::string SecondsText(std::int64_t nanoseconds);
void AppendSecondsText(std::string& out, std::int64_t nanoseconds);

// The same rounded for a table: to the millisecond from one millisecond up,
// else to the microsecond ("0.833", "0.000417").
std::string RoundedSecondsText(std::int64_t nanoseconds);

// A column as wide as `width`, or wider where `size` needs it.
inline int Widest(int width, std::size_t size) { return std::max(width, static_cast<int>(size)); }

// `text` right-aligned in `width` columns, as printf's %*s puts it.
void AppendRightAligned(std::string& out, std::string_view text, int width);

// Text on its way out: written to the sink whenever a piece is full, so
// that no more than a piece is held, whatever the whole comes to.
class PieceWriter {
 public:
  explicit PieceWriter(io::OutputSink& sink) : sink_(sink) {}
  std::string& text() { return text_; }
  // Writes the piece when it is full; false once a write failed.
  bool Pass() { return text_.size() < kPieceBytes || Write(); }
  bool Write() {
    if (!failed_ && !text_.empty() && !sink_.Write(text_)) failed_ = true;
    text_.clear();
    return !failed_;
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  io::OutputSink& sink_;
  std::string text_;
  bool failed_ = false;
};

// Text of the log as a comment line shows it: control bytes (a line break,
// ESC, a C1 control in UTF-8; not a TAB) escaped as \r, \n or \xNN, so that a
// comment line stays one line and never drives the terminal; every other
// byte as it stands.
void AppendCommentText(std::string& out, std::string_view text);

// "server.log:12", the name as AppendCommentText writes it; standard input
// is "-".
std::string Location(const sqllog::LogStatement& statement);
void AppendLocation(std::string& out, const sqllog::LogStatement& statement);


// Appends one statement as the listing shows it:
//   -- 2005-07-14 10:30:00 | SELECT 1D4A2F10 | cost 0.816 s (Execute 0.812, Initial Fetch 0.004) | server.log:1
//   -- :1 = '1-3P9X'
//   <the tidied statement>
//   <an empty line>
void AppendStatementText(const sqllog::LogStatement& statement, std::string_view sql, bool lf, std::string& out);
// Its parts, for a statement tidied straight into `out` between them: the
// comment lines (room taken for `sql_size` bytes of SQL after them), and
// the line ends after the SQL (one more where it does not end a line).
void AppendStatementTextHead(const sqllog::LogStatement& statement, std::size_t sql_size, bool lf, std::string& out);
void AppendStatementTextTail(bool sql_ends_line, bool lf, std::string& out);

// A timing that came after its statement was written, as a comment line
// that names it:
//   -- late timing | SELECT 1D4A2F10 | Fetch 1.250 s | server.log:1 | line 40
void AppendLateTimingText(const sqllog::LogLateTiming& timing, bool lf, std::string& out);

// The statement before, in the listing of one session.
struct PreviousInSession {
  bool stamped = false;
  std::int64_t seconds = 0;
  std::int64_t cost_nanoseconds = 0;
};

// The comment line above each statement in the listing of one session, its
// stamp and how long after the previous one it came (null: none before):
//   -- 2005-07-14 10:30:05 | +5 s after the previous, which took 0.250 s
//   -- 2005-07-14 10:30:00 | session 0003a2f1:9, its first statement listed
void AppendSessionNote(const sqllog::LogStatement& statement, const PreviousInSession* previous, bool lf,
                       std::string& out);

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_TEXT_H_

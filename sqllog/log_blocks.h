// A log file read in blocks on several threads. Each block but the first
// starts at a statement's header record, so a block's reader sees every
// statement whole with its binds; the timings that name statements of
// earlier blocks are joined afterwards, in order, by one LogJoiner. The
// result is the same as reading the file line by line (LogLineStream).
#ifndef SQLGLEAN_SQLLOG_LOG_BLOCKS_H_
#define SQLGLEAN_SQLLOG_LOG_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_parts.h"
#include "io/run_stream.h"
#include "sqllog/log_id_table.h"
#include "sqllog/log_joiner.h"
#include "sqllog/log_reader.h"
#include "sqllog/log_record.h"
#include "sqllog/log_statement.h"

namespace sqlglean::sqllog {

// Whether a line (without its line end) is a statement's header record:
// a block may start there.
bool IsBlockStartLine(std::string_view line);

// A file read in parts on several threads is cut at the same lines.
inline constexpr io::RunStartRule kLogBlockStartRule{kStatementMark, IsBlockStartLine};

// A file read by one thread (ReadLogBlocks) too. A block starts at a
// statement's header record read whole: a record whose line has not ended
// yet may go on with more fields.
inline constexpr io::RunCut kLogBlockCut{kLogBlockStartRule, false};

// Where the last block may be cut from `text`: the start of its last line
// that is a statement's header record, not at the very start, and ends with
// a line end (or the text's end when `at_end`). npos when there is none.
std::size_t LastBlockStart(std::string_view text, bool at_end);

struct LogBlockOther {
  std::uint64_t line;
  OtherLine kind;
  std::string text;
};

// The ids of statements, by index.
struct IdsOf {
  explicit IdsOf(const std::vector<LogStatement>& statements) : statements(statements) {}
  std::string_view operator()(std::uint64_t index) const { return statements[index].id; }
  const std::vector<LogStatement>& statements;
};

// The latest of `statements` (the first numbered `first` in the input)
// started before a timing that names no cursor, of its session (any, where
// it tells none), within reach: its place among them, or IdSlots::kNone.
std::uint64_t LatestOfSession(const std::vector<LogStatement>& statements, const LogTimingLine& timing,
                              std::uint64_t first = 0);

// What a block's reader found; line numbers count from the block's start.
struct LogBlockResult {
  std::vector<LogStatement> statements;
  // What the sink made of the statements on the worker (LogBlockSink::PrepareBlock).
  std::unique_ptr<SinkBlock> made;
  IdSlots ids;  // each id to its latest statement in the block
  std::vector<LogTimingLine> timings;  // those that name no statement of the block before them
  std::vector<LogBlockOther> others;  // when other lines are wanted
  std::vector<std::pair<std::uint64_t, LineUse>> uses;  // when they are observed
  LogCounts counts;
  // No block: the place where a pipe paused, so that what came before goes
  // on (LogBlockJoiner::Pause).
  bool pause = false;
};

// Whether the last statement that starts in `text` (whole lines of a log,
// from a statement's header record) has a timing: at a pause it is whole,
// as LogReader::Pause has it.
bool LastStatementHasTiming(std::string_view text);

// Reads one block (on any thread).
LogBlockResult ReadLogBlock(std::string_view block, const std::string* file, bool want_other, bool observe);

// Numbers the block's lines in the whole input, once the lines of the blocks
// before it are counted.
void ShiftLines(LogBlockResult& block, std::uint64_t lines_before);

// Joins the blocks' results in order, numbered in the whole input
// (ShiftLines), as if the input were read line by line: a timing line that
// names a statement of an earlier block reaches it by the rule LogJoiner
// follows. The statements stay in their blocks: a block goes to the sink
// whole (LogSink::Statements) once no timing line can reach it any more.
class LogBlockJoiner {
 public:
  explicit LogBlockJoiner(LogSink& sink, bool want_other = false) : sink_(sink), want_other_(want_other) {}
  LogBlockJoiner(const LogBlockJoiner&) = delete;
  LogBlockJoiner& operator=(const LogBlockJoiner&) = delete;

  void Add(LogBlockResult& block);
  // Everything held goes on: the input has paused. A timing that would
  // have reached one of them still reaches it, as a late timing
  // (LogSink::LateTiming).
  void Pause();
  // Everything held goes on: the input has ended.
  void Finish();

  LogCounts counts() const { return counts_; }

  // For tests: every line once, with what it was taken for, in line order
  // within each block.
  void set_line_observer(const std::function<void(std::uint64_t, LineUse)>& observer) { observer_ = observer; }

 private:
  struct Held {
    std::vector<LogStatement> statements;
    std::unique_ptr<SinkBlock> made;
    IdSlots ids;
    std::uint64_t first = 0;  // the index of its first statement in the input
  };

  // The statements of the newest block up to `until` have started.
  void Receive(std::size_t until);
  void HandOnOldest();
  void Timing(const LogTimingLine& timing, bool newest_is_current);

  LogSink& sink_;
  bool want_other_;
  std::deque<Held> held_;   // blocks with a statement a timing may still reach
  std::uint64_t oldest_ = 0;    // the index of the oldest statement held
  std::uint64_t received_ = 0;  // statements started so far
  std::size_t held_bytes_ = 0;  // text of the statements held
  LogCounts counts_;
  std::function<void(std::uint64_t, LineUse)> observer_;
  GoneStatements gone_;
};

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_BLOCKS_H_

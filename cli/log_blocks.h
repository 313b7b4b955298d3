// A log file read in blocks on several threads. Each block but the first
// starts at a statement's header record, so a block's reader sees every
// statement whole with its binds; the timings that name statements of
// earlier blocks are joined afterwards, in order, by one LogJoiner. The
// result is the same as reading the file line by line (LogLineStream).
#ifndef SIEBTIDY_CLI_LOG_BLOCKS_H_
#define SIEBTIDY_CLI_LOG_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/log_joiner.h"
#include "cli/log_reader.h"
#include "cli/log_statement.h"

namespace siebtidy::cli {

// Where the last block may be cut from `text`: the start of its last line
// that is a statement's header record, not at the very start, and ends with
// a line end (or the text's end when `at_end`). npos when there is none.
std::size_t LastBlockStart(std::string_view text, bool at_end);

struct LogBlockOther {
  std::uint64_t line;
  OtherLine kind;
  std::string text;
};

// What a block's reader found; line numbers count from the block's start.
struct LogBlockResult {
  std::vector<LogStatement> statements;
  std::vector<LogTimingLine> timings;
  std::vector<LogBlockOther> others;  // when other lines are wanted
  std::vector<std::pair<std::uint64_t, LineUse>> uses;  // when they are observed
  LogCounts counts;
};

// Reads one block (on any thread).
LogBlockResult ReadLogBlock(std::string_view block, const std::string* file, bool want_other, bool observe);

// Numbers the block's lines in the whole input, once the lines of the blocks
// before it are counted.
void ShiftLines(LogBlockResult& block, std::uint64_t lines_before);

// Joins the blocks' results in order, numbered in the whole input
// (ShiftLines), as if the input were read line by line.
class LogBlockJoiner {
 public:
  explicit LogBlockJoiner(LogSink& sink, bool want_other = false) : sink_(sink), joiner_(sink, want_other) {}

  void Add(LogBlockResult& block);
  void Finish() { joiner_.HandOnAll(); }

  LogCounts counts() const {
    LogCounts counts = counts_;
    counts += joiner_.counts();
    return counts;
  }

  // For tests: every line once, with what it was taken for, in line order
  // within each block.
  void set_line_observer(const std::function<void(std::uint64_t, LineUse)>& observer) {
    observer_ = observer;
    joiner_.set_line_observer(observer);
  }

 private:
  LogSink& sink_;
  LogJoiner joiner_;
  LogCounts counts_;
  std::uint64_t statements_ = 0;  // statements of the blocks before
  std::function<void(std::uint64_t, LineUse)> observer_;
};

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_LOG_BLOCKS_H_

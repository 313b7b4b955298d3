#ifndef SIEBTIDY_CLI_STATEMENT_STREAM_H_
#define SIEBTIDY_CLI_STATEMENT_STREAM_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/text_input.h"

namespace siebtidy::cli {

// Reads a log excerpt block by block and hands out runs of whole statements:
// a run ends where a later line holding "statement with ID" begins, so no
// statement is ever split between two runs. Memory stays bounded by the
// block size plus the longest statement, not by the file.
//
// From a streamed input (a pipe, a terminal) a run is handed out as soon as
// the next header line arrives, and the reader is told when the input has
// nothing more for now and when it has stayed silent for the pause time, so
// that it can print the statement still open (see OpenStatement). When a
// character cannot be converted, the statement it cuts is left out.
class StatementStream {
 public:
  enum Event {
    kStatements,  // `run` holds whole statements
    kWaiting,     // a streamed input has had nothing more for a moment: print
                  // what you have; the next call waits up to the pause time
    kPaused,      // the streamed input stayed silent: OpenText() holds the
                  // statement read so far; the next call waits for more
    kEnd,         // the input is done; check input.failed()
  };

  explicit StatementStream(TextInput& input, std::size_t block_size = std::size_t{1} << 19)
      : input_(input), block_size_(block_size) {}

  Event Next(std::string& run);

  // The text of the statement still being read (from its start).
  std::string_view OpenText() const { return pending_; }

 private:
  // Hands out pending_ up to `cut` as the run.
  Event HandOut(std::size_t cut, std::string& run);

  TextInput& input_;
  std::size_t block_size_;
  std::string pending_;       // text read but not yet handed out
  std::size_t searched_ = 0;  // pending_ holds no header mark before this
  Wait wait_ = Wait::kNone;   // how long the next read of a streamed input waits
  bool near_end_ = false;     // a file's last read gave less than asked
  bool at_end_ = false;
};

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_STATEMENT_STREAM_H_

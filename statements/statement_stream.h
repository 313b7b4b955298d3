#ifndef SQLGLEAN_STATEMENTS_STATEMENT_STREAM_H_
#define SQLGLEAN_STATEMENTS_STATEMENT_STREAM_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "io/text_block.h"
#include "io/text_input.h"

namespace sqlglean::statements {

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
//
// Text is read straight into the blocks' memory, never cleared first, and
// the memory a run held when it is passed to Next again is read into again
// (see io::SpareBlocks): a reader that hands each run back, or a block of the
// same size, allocates nothing after the first blocks.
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

  explicit StatementStream(io::TextInput& input, std::size_t block_size = io::kBlockBytes)
      : input_(input), block_size_(block_size) {}

  // What `run` held is dropped; its memory holds the text read next.
  Event Next(io::TextBlock& run);

  // The text of the statement still being read (from its start).
  std::string_view OpenText() const { return io::View(pending_); }

 private:
  // Hands out pending_ up to `cut` as the run.
  Event HandOut(std::size_t cut, io::TextBlock& run);
  // The least room a block is read into with.
  std::size_t LeastRead() const;

  io::TextInput& input_;
  std::size_t block_size_;
  io::TextBlock pending_;         // text read but not yet handed out
  std::size_t searched_ = 0;  // pending_ holds no header mark before this
  io::Wait wait_ = io::Wait::kNone;   // how long the next read of a streamed input waits
  bool at_end_ = false;
};

}  // namespace sqlglean::statements

#endif  // SQLGLEAN_STATEMENTS_STATEMENT_STREAM_H_

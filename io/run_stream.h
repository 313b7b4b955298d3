#ifndef SQLGLEAN_IO_RUN_STREAM_H_
#define SQLGLEAN_IO_RUN_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/run_start.h"
#include "io/text_block.h"
#include "io/text_input.h"

namespace sqlglean::io {

// Where runs are cut in a stream.
struct RunCut {
  // The lines that start runs.
  RunStartRule rule;
  // A character that cannot be converted: the run it cuts is left out
  // (true), or what was read before it is handed out as it is.
  bool drop_run_cut_by_conversion = false;
};

// Reads a text block by block and hands out runs of whole statements (of a
// statement excerpt or of a log): a run ends where a later line that starts
// a run begins (`cut`), so no statement is ever split between two runs.
// Memory stays bounded by the block size plus the longest statement, not by
// the file.
//
// From a streamed input (a pipe, a terminal) a run is handed out as soon as
// the next header line arrives, and the reader is told when the input has
// nothing more for now and when it has stayed silent for the pause time, so
// that it can print the statement still open.
//
// Text is read straight into the blocks' memory, never cleared first, and
// the memory a run held when it is passed to Next again is read into again
// (see SpareBlocks): a reader that hands each run back, or a block of the
// same size, allocates nothing after the first blocks.
class RunStream {
 public:
  enum Event {
    kStatements,  // `run` holds whole statements
    kWaiting,     // a streamed input has had nothing more for a moment: print
                  // what you have; the next call waits up to the pause time
    kPaused,      // the streamed input stayed silent: OpenText() holds the
                  // statement read so far; the next call waits for more
    kEnd,         // the input is done; check input.failed()
  };

  RunStream(TextInput& input, const RunCut& cut, std::size_t block_size = kBlockBytes)
      : input_(input), cut_(cut), block_size_(block_size), search_(cut.rule) {}

  // What `run` held is dropped; its memory holds the text read next.
  Event Next(TextBlock& run);

  // The text of the statement still being read (from its start).
  std::string_view OpenText() const { return View(pending_); }
  // At a pause: the open text up to `end` (behind a line end,
  // WholeLinesEnd) handed out as a run, the rest kept for the text that
  // follows.
  void HandOutOpenText(std::size_t end, TextBlock& run);
  // Where the whole lines of `text` end (behind the last line end); 0 when
  // none has ended. A CR at the very end may still get its LF: the line it
  // ends is not yet whole.
  static std::size_t WholeLinesEnd(std::string_view text);

  // The bytes of text read so far.
  std::uint64_t bytes_read() const { return bytes_read_; }
  // The bytes looked at for where runs start (RunStartSearch): a few times
  // those read, however long the lines.
  std::uint64_t bytes_searched() const { return search_.bytes_examined(); }

 private:
  // Hands out pending_ up to `cut` as the run.
  Event HandOut(std::size_t cut, TextBlock& run);
  // The least room a block is read into with.
  std::size_t LeastRead() const;

  TextInput& input_;
  RunCut cut_;
  std::size_t block_size_;
  TextBlock pending_;         // text read but not yet handed out
  RunStartSearch search_;     // through pending_, as it grows
  Wait wait_ = Wait::kNone;   // how long the next read of a streamed input waits
  bool at_end_ = false;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_RUN_STREAM_H_

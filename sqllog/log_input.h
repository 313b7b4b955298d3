// Reads one input of a log and hands its lines or blocks on. It reads
// through io::TextInput, so a byte-order mark is dropped and UTF-16
// converted as for every command; lines, blocks and how far the reading is
// go through plain callbacks, so another reader can take its place and the
// caller shows progress as it likes.
#ifndef SQLGLEAN_SQLLOG_LOG_INPUT_H_
#define SQLGLEAN_SQLLOG_LOG_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "io/text_block.h"
#include "io/text_input.h"

namespace sqlglean::sqllog {

struct LogInputEvents {
  // Each line without its line end (CR LF, LF or CR), numbered from 1.
  std::function<void(std::string_view line, std::uint64_t number)> line;
  // A pipe or terminal has had nothing to read for the pause time.
  std::function<void()> pause;
};

// Told how many bytes of text have been read so far; may be empty.
using ReadProgress = std::function<void(std::int64_t done)>;

// Reads the input to its end, line by line. False when reading or
// converting failed (input.error() says why); the lines before are handed
// on.
bool ReadLogInput(io::TextInput& input, const LogInputEvents& events, const ReadProgress& progress = {});

// Reads a file or a pipe to its end in blocks of about `block_bytes` or more,
// each but the first starting at a statement's header record (LastBlockStart),
// and hands each on. `spare` gives memory to read the next block into (an
// empty block when there is none), so that a block's memory, once read, is
// used again rather than taken anew. False when reading or converting failed
// (see input.error()); the blocks read before are handed on.
//
// With `paused`, a pipe or terminal that stays silent for the pause time
// hands on what it has: the open statement's lines too where it has a timing
// (then whole, as LogReader::Pause has it), and then `paused` is called.
bool ReadLogBlocks(io::TextInput& input, std::size_t block_bytes, const std::function<void(io::TextBlock block)>& block,
                   const std::function<io::TextBlock()>& spare, const ReadProgress& progress = {},
                   const std::function<void()>& paused = {});

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_INPUT_H_

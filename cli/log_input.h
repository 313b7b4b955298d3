// Reads one input of the log command and hands its lines on. The only part
// of the log command that reads input; it reads through io::TextInput, so a
// byte-order mark is dropped and UTF-16 converted as for every command, and
// the lines go through a plain callback, so another reader can take its
// place.
#ifndef SQLGLEAN_CLI_LOG_INPUT_H_
#define SQLGLEAN_CLI_LOG_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "io/text_input.h"

namespace sqlglean::cli {

struct LogInputEvents {
  // Each line without its line end (CR LF, LF or CR), numbered from 1.
  std::function<void(std::string_view line, std::uint64_t number)> line;
  // A pipe or terminal has had nothing to read for the pause time.
  std::function<void()> pause;
};

// The size of the file at `path` ("-": standard input) when it is a regular
// file large enough to want a progress bar (16 MB or more), else 0.
std::int64_t ProgressBarSize(const std::string& path);

// Reads the input to its end, line by line. With `progress_size`, not 0, a
// bar on standard error shows how far the reading is. False when reading or
// converting failed (input.error() says why); the lines before are handed
// on.
bool ReadLogInput(io::TextInput& input, const std::string& name, const LogInputEvents& events,
                  std::int64_t progress_size);

// Bytes read straight into memory of their own, never cleared first.
struct LogBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;

  std::string_view view() const { return {data.get(), size}; }
};

// Reads a regular file to its end in blocks of about `block_bytes` or more,
// each but the first starting at a statement's header record (sqllog::LastBlockStart),
// and hands each on. `spare` gives back a block's memory once it has been
// read (an empty LogBytes when there is none), so that memory is used again
// rather than taken anew. False when reading or converting failed (see
// input.error()); the blocks read before are handed on.
bool ReadLogBlocks(io::TextInput& input, const std::string& name, std::size_t block_bytes,
                   const std::function<void(LogBytes block)>& block, const std::function<LogBytes()>& spare,
                   std::int64_t progress_size);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_LOG_INPUT_H_

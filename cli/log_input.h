// Reads one input of the log command and hands its lines on. The only part
// of the log command that touches files; the lines go through a plain
// callback, so another reader can take its place.
#ifndef SIEBTIDY_CLI_LOG_INPUT_H_
#define SIEBTIDY_CLI_LOG_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace siebtidy::cli {

struct LogInputEvents {
  // Each line without its line end (CR LF, LF or CR), numbered from 1.
  std::function<void(std::string_view line, std::uint64_t number)> line;
  // A pipe or terminal has had nothing to read for kPauseMilliseconds.
  std::function<void()> pause;
};

inline constexpr int kPauseMilliseconds = 1000;

// Reads the open file descriptor to its end, line by line. With `progress`,
// a regular file of 16 MB or more shows how far the reading is on standard
// error. Returns 0, or the errno of a failed read.
int ReadLogInput(int fd, const std::string& name, const LogInputEvents& events, bool progress);

// Whether the file descriptor is a regular file, which ReadLogBlocks reads.
bool IsRegularFile(int fd);

// Bytes read straight into memory of their own, never cleared first.
struct LogBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;

  std::string_view view() const { return {data.get(), size}; }
};

// Reads a regular file to its end in blocks of about `block_bytes` or more,
// each but the first starting at a statement's header record (LastBlockStart),
// and hands each on. `spare` gives back a block's memory once it has been
// read (an empty LogBytes when there is none), so that memory is used again
// rather than taken anew. Returns 0, or the errno of a failed read.
int ReadLogBlocks(int fd, const std::string& name, std::size_t block_bytes,
                  const std::function<void(LogBytes block)>& block, const std::function<LogBytes()>& spare,
                  bool progress);

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_LOG_INPUT_H_

// Reads one input of the log command and hands its lines on. The only part
// of the log command that touches files; the lines go through a plain
// callback, so another reader can take its place.
#ifndef SIEBTIDY_CLI_LOG_INPUT_H_
#define SIEBTIDY_CLI_LOG_INPUT_H_

#include <cstdint>
#include <functional>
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

// Reads the open file descriptor to its end. With `progress`, a regular
// file of 16 MB or more shows how far the reading is on standard error.
// Returns 0, or the errno of a failed read.
int ReadLogInput(int fd, const std::string& name, const LogInputEvents& events, bool progress);

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_LOG_INPUT_H_

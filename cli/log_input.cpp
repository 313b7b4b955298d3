/*
 * Reads a file descriptor to its end in 1 MB reads and feeds the bytes to a LogLineSplitter, which
 * hands complete lines to events.line, with Finish passing on any last line that has no line end.
 * For a pipe or terminal, each read first waits in poll: after kPauseMilliseconds of quiet,
 * events.pause fires once, and later polls wait with no timeout until bytes come. A regular file
 * of 16 MB or more gets a ProgressBar when progress is asked for.
 */
#include "cli/log_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/log_lines.h"

namespace siebtidy::cli {
namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::int64_t kProgressFrom = std::int64_t{16} << 20;

// A one-line bar on standard error, redrawn at most ten times a second.
class ProgressBar {
 public:
  ProgressBar(const std::string& name, std::int64_t size) : name_(name), size_(size) {}
  ~ProgressBar() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }

  void Update(std::int64_t done) {
    const auto now = std::chrono::steady_clock::now();
    // The first call always draws; later calls within 100 ms of the last drawing are dropped.
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    constexpr int kWidth = 30;
    // With a size of 0 the bar reads full; for example 40 MB done of 160 MB gives part 0.25, so 7
    // of the 30 cells are filled and 25% is shown.
    const double part = size_ > 0 ? static_cast<double>(done) / static_cast<double>(size_) : 1.0;
    const int filled = static_cast<int>(part * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r\033[Ksiebtidy log: %s [%s] %3d%% (%lld of %lld MB)", name_.c_str(), bar.c_str(),
                 static_cast<int>(part * 100), static_cast<long long>(done >> 20),
                 static_cast<long long>(size_ >> 20));
    std::fflush(stderr);
  }

 private:
  std::string name_;
  std::int64_t size_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

int ReadLogInput(int fd, const std::string& name, const LogInputEvents& events, bool progress) {
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ProgressBar* bar = nullptr;
  ProgressBar shown_bar(name, regular ? static_cast<std::int64_t>(status.st_size) : 0);
  if (progress && regular && status.st_size >= kProgressFrom) bar = &shown_bar;

  LogLineSplitter splitter;
  std::string block(kBlockSize, '\0');
  std::int64_t done = 0;
  bool paused = false;
  while (true) {
    // A pipe that has gone quiet: what is complete so far goes out now.
    if (!regular) {
      pollfd wait{fd, POLLIN, 0};
      // Once paused, poll waits with no timeout, so pause is not raised again until some bytes
      // have arrived.
      const int ready = poll(&wait, 1, paused ? -1 : kPauseMilliseconds);
      if (ready == 0) {
        paused = true;
        if (events.pause) events.pause();
        continue;
      }
    }
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Lines read before the failure are still handed on; the errno is returned, while end of
      // input returns 0.
      splitter.Finish(events.line);
      return error;
    }
    if (got == 0) break;
    paused = false;
    splitter.Push(std::string_view(block.data(), static_cast<std::size_t>(got)), events.line);
    done += got;
    if (bar != nullptr) bar->Update(done);
  }
  splitter.Finish(events.line);
  return 0;
}

}  // namespace siebtidy::cli

// A one-line bar on standard error that shows how far a long read is.
#ifndef SQLGLEAN_CLI_PROGRESS_BAR_H_
#define SQLGLEAN_CLI_PROGRESS_BAR_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sqlglean::cli {

// Redrawn at most ten times a second; wiped when it goes.
class ProgressBar {
 public:
  ProgressBar(const std::string& name, std::int64_t size) : name_(name), size_(size) {}
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `done` bytes of the size are read.
  void Update(std::int64_t done);

 private:
  std::string name_;
  std::int64_t size_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// The bar for an input of `size` bytes; none when the size is 0 (no bar wanted).
std::unique_ptr<ProgressBar> BarFor(const std::string& name, std::int64_t size);

// What a reader tells of its progress, shown on `bar` (none: nothing shown).
inline std::function<void(std::int64_t done)> BarProgress(ProgressBar* bar) {
  if (bar == nullptr) return {};
  return [bar](std::int64_t done) { bar->Update(done); };
}

// The size to show a bar for: an input's size (ByteSource::Size(), a regular
// file's from where reading began) when it is large enough to want one (16
// MB or more), else 0.
std::int64_t ProgressBarSize(std::optional<std::uint64_t> size);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_PROGRESS_BAR_H_

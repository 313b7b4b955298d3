// A one-line bar on standard error that shows how far a long read is.
#ifndef SQLGLEAN_CLI_PROGRESS_BAR_H_
#define SQLGLEAN_CLI_PROGRESS_BAR_H_

#include <chrono>
#include <cstdint>
#include <memory>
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

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_PROGRESS_BAR_H_

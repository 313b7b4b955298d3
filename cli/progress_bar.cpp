/*
 * Draws a one-line progress bar on standard error, throttled in time and wiped when it is
 * destroyed, and decides which inputs are large enough to get one.
 */
#include "cli/progress_bar.h"

#include <cstdio>

namespace sqlglean::cli {

ProgressBar::~ProgressBar() {
  // \r returns to the start of the line and ESC [K clears to its end, leaving an empty line for
  // the next output.
  if (shown_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Update(std::int64_t done) {
  const auto now = std::chrono::steady_clock::now();
  // The first call always draws; later calls within 100 ms of the last drawing are dropped.
  if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  shown_ = true;
  constexpr int kWidth = 30;
  // With 8 MB done of 32 MB, part is 0.25: 7 of 30 marks are '#' and 25% is shown.
  const double part = size_ > 0 ? static_cast<double>(done) / static_cast<double>(size_) : 1.0;
  const int filled = static_cast<int>(part * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r\033[Ksqlglean log: %s [%s] %3d%% (%lld of %lld MB)", name_.c_str(), bar.c_str(),
               static_cast<int>(part * 100), static_cast<long long>(done >> 20),
               static_cast<long long>(size_ >> 20));
  std::fflush(stderr);
}

std::unique_ptr<ProgressBar> BarFor(const std::string& name, std::int64_t size) {
  return size > 0 ? std::make_unique<ProgressBar>(name, size) : nullptr;
}

std::int64_t ProgressBarSize(std::optional<std::uint64_t> size) {
  // 16 << 20 bytes is 16 MB. An unknown or smaller size gives 0, for which BarFor makes no bar.
  constexpr std::uint64_t kProgressFrom = std::uint64_t{16} << 20;
  return size && *size >= kProgressFrom ? static_cast<std::int64_t>(*size) : 0;
}

}  // namespace sqlglean::cli

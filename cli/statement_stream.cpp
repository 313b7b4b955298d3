#include "cli/statement_stream.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "cli/statement_splitter.h"

namespace siebtidy::cli {

bool StatementStream::Next(std::string& run) {
  run.clear();
  while (true) {
    // The last header line that starts after the text's beginning ends a run.
    const std::string_view text = pending_;
    std::size_t cut = 0;
    for (std::size_t mark = text.find(kHeaderMark, searched_); mark != std::string_view::npos;
         mark = text.find(kHeaderMark, mark + 1)) {
      const std::size_t line = text.rfind('\n', mark);
      if (line != std::string_view::npos) cut = line + 1;
    }
    // A mark cut in two by the block's end is found on the next pass.
    searched_ = text.size() >= kHeaderMark.size() ? text.size() - kHeaderMark.size() + 1 : 0;
    if (cut > 0) {
      // The run takes the buffer; only the unfinished statement is copied.
      run.swap(pending_);
      pending_.assign(run, cut, std::string::npos);
      run.resize(cut);
      searched_ = searched_ > cut ? searched_ - cut : 0;
      return true;
    }
    if (at_end_) {
      if (pending_.empty()) return false;
      run.swap(pending_);
      pending_.clear();
      searched_ = 0;
      return true;
    }
    const std::size_t old_size = pending_.size();
    if (pending_.capacity() < old_size + block_size_) {
      pending_.reserve(std::max(old_size + block_size_, 2 * pending_.capacity()));
    }
    pending_.resize(old_size + block_size_);
    const std::size_t got = std::fread(pending_.data() + old_size, 1, block_size_, file_);
    pending_.resize(old_size + got);
    if (got < block_size_) {
      at_end_ = true;
      failed_ = std::ferror(file_) != 0;
      if (failed_) error_ = errno;
    }
  }
}

}  // namespace siebtidy::cli

#include "cli/statement_stream.h"

#include <algorithm>

#include "cli/statement_splitter.h"

namespace siebtidy::cli {

StatementStream::Event StatementStream::Next(std::string& run) {
  run.clear();
  while (true) {
    // The last header line that starts after the text's beginning ends a run.
    const std::size_t cut = LastStatementStart(pending_, searched_);
    // A mark cut in two by the block's end is found on the next pass.
    searched_ = pending_.size() >= kHeaderMark.size() ? pending_.size() - kHeaderMark.size() + 1 : 0;
    if (cut > 0) {
      // The run takes the buffer; only the unfinished statement is copied.
      run.swap(pending_);
      pending_.assign(run, cut, std::string::npos);
      run.resize(cut);
      searched_ = searched_ > cut ? searched_ - cut : 0;
      return kStatements;
    }
    if (at_end_) {
      if (pending_.empty()) return kEnd;
      run.swap(pending_);
      pending_.clear();
      searched_ = 0;
      return kStatements;
    }
    const std::size_t old_size = pending_.size();
    if (pending_.capacity() < old_size + block_size_) {
      pending_.reserve(std::max(old_size + block_size_, 2 * pending_.capacity()));
    }
    const Wait wait = input_.streamed() ? wait_ : Wait::kForever;
    switch (input_.Read(pending_, block_size_, wait)) {
      case TextInput::kText:
        wait_ = Wait::kNone;
        break;
      case TextInput::kNothingYet:
        if (wait_ == Wait::kNone) {
          wait_ = Wait::kPause;
          return kWaiting;
        }
        wait_ = Wait::kForever;
        return kPaused;
      case TextInput::kEnd:
        at_end_ = true;
        break;
      case TextInput::kFailed:
        at_end_ = true;
        // Text cut by a character that could not be converted is not a
        // statement: it is left out rather than printed half.
        if (input_.conversion_failed()) pending_.erase(LastStatementStart(pending_));
        break;
    }
  }
}

}  // namespace siebtidy::cli

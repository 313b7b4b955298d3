#include "cli/statement_stream.h"

#include <algorithm>

#include "cli/statement_splitter.h"

namespace siebtidy::cli {

namespace {

// A pipe gives at most its size a read (see FileSource); asking for more
// only costs the zeroing of a larger buffer.
constexpr std::size_t kStreamedRead = std::size_t{1} << 18;

// What is asked of a file that has just given less than asked.
constexpr std::size_t kEndRead = std::size_t{1} << 16;

}  // namespace

StatementStream::Event StatementStream::Next(std::string& run) {
  run.clear();
  std::size_t cut = 0;
  while (true) {
    // The last header line that starts after the text's beginning ends a run.
    cut = std::max(cut, LastStatementStart(pending_, searched_));
    // A mark cut in two by the block's end is found on the next pass.
    searched_ = pending_.size() >= kHeaderMark.size() ? pending_.size() - kHeaderMark.size() + 1 : 0;
    // While a pipe has more at once, runs grow towards the block size: large
    // runs keep the pool's threads busy. They are handed out as soon as the
    // pipe has nothing more for now.
    const bool more_now = input_.streamed() && !at_end_ && wait_ == Wait::kNone && pending_.size() < block_size_;
    if (cut > 0 && !more_now) return HandOut(cut, run);
    if (at_end_) {
      if (pending_.empty()) return kEnd;
      run.swap(pending_);
      pending_.clear();
      searched_ = 0;
      return kStatements;
    }
    const std::size_t old_size = pending_.size();
    // A read makes room for all it asks (and zeroes it): after a file has
    // given less than asked, only a little is asked, as its end is near.
    const std::size_t read_size = input_.streamed() ? std::min(block_size_, kStreamedRead)
                                  : near_end_       ? std::min(block_size_, kEndRead)
                                                    : block_size_;
    if (pending_.capacity() < old_size + read_size) {
      pending_.reserve(std::max(old_size + read_size, 2 * pending_.capacity()));
    }
    const Wait wait = input_.streamed() ? wait_ : Wait::kForever;
    switch (input_.Read(pending_, read_size, wait)) {
      case TextInput::kText:
        wait_ = Wait::kNone;
        near_end_ = pending_.size() - old_size < read_size;
        break;
      case TextInput::kNothingYet:
        if (cut > 0) return HandOut(cut, run);  // what is complete goes before any wait
        if (wait_ == Wait::kNone) {
          // A writer between two writes: a moment more before the reader is
          // told to print what it has, so a fast pipe is not cut into
          // small pieces that each wait for the pool.
          wait_ = Wait::kBrief;
          break;
        }
        if (wait_ == Wait::kBrief) {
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

StatementStream::Event StatementStream::HandOut(std::size_t cut, std::string& run) {
  // The run takes the buffer; only the unfinished statement is copied.
  run.swap(pending_);
  pending_.assign(run, cut, std::string::npos);
  run.resize(cut);
  searched_ = searched_ > cut ? searched_ - cut : 0;
  return kStatements;
}

}  // namespace siebtidy::cli

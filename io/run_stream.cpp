#include "io/run_stream.h"

#include <algorithm>

namespace sqlglean::io {
namespace {

// A read asks for the room left in the block, and the block is made larger
// first when less than this is left (or the block size, when smaller).
constexpr std::size_t kLeastRead = std::size_t{1} << 16;

}  // namespace

RunStream::Event RunStream::Next(TextBlock& run) {
  run.clear();
  std::size_t cut = 0;
  while (true) {
    const std::string_view pending = View(pending_);
    // The last run start after the text's beginning ends a run.
    cut = search_.Last(pending);
    // Runs grow towards the block size: large runs keep the pool's threads
    // busy, and a read may give less than asked (converted text comes in
    // pieces). A pipe's are handed out as soon as it has nothing more for
    // now.
    const bool more_now =
        !at_end_ && pending.size() < block_size_ && (!input_.streamed() || wait_ == Wait::kNone);
    if (cut > 0 && !more_now) return HandOut(cut, run);
    if (at_end_) {
      if (pending_.empty()) return kEnd;
      run.swap(pending_);
      pending_.clear();
      search_.Restart();
      return kStatements;
    }
    const std::size_t old_size = pending_.size();
    if (pending_.capacity() - old_size < LeastRead()) {
      pending_.reserve(std::max(old_size + block_size_, 2 * pending_.capacity()));
    }
    // The read goes straight into the block's room (a block at most, as a
    // run is cut after each read): nothing is cleared first.
    const std::size_t room = std::min(pending_.capacity() - old_size, block_size_);
    pending_.resize(pending_.capacity());
    std::size_t got = 0;
    const Wait wait = input_.streamed() ? wait_ : Wait::kForever;
    const TextInput::Status status = input_.ReadInto(pending_.data() + old_size, room, got, wait);
    pending_.resize(old_size + got);
    bytes_read_ += got;
    switch (status) {
      case TextInput::kText:
        wait_ = Wait::kNone;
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
        if (input_.conversion_failed() && cut_.drop_run_cut_by_conversion) {
          pending_.resize(search_.Last(View(pending_)));
          // What is left is looked through again, once: it ends where it
          // was cut.
          search_.Restart();
          cut = 0;
        }
        break;
    }
  }
}

std::size_t RunStream::WholeLinesEnd(std::string_view text) {
  const std::size_t lf = text.rfind('\n');
  const std::size_t cr = text.rfind('\r');
  if (cr != std::string_view::npos && (lf == std::string_view::npos || cr > lf) && cr + 1 < text.size()) {
    return cr + 1;
  }
  return lf == std::string_view::npos ? 0 : lf + 1;
}

void RunStream::HandOutOpenText(std::size_t end, TextBlock& run) { HandOut(end, run); }

std::size_t RunStream::LeastRead() const { return std::min(block_size_, kLeastRead); }

RunStream::Event RunStream::HandOut(std::size_t cut, TextBlock& run) {
  // The run takes the block read into, and the unfinished statement is
  // copied to the start of the memory the caller's run held.
  run.swap(pending_);
  const std::size_t rest = run.size() - cut;
  pending_.clear();
  // Memory much larger than needed (a long statement's) is let go.
  const bool fits = pending_.capacity() >= rest + LeastRead();
  if (!fits || pending_.capacity() > 2 * std::max(block_size_, rest)) {
    pending_ = TextBlock();
    pending_.reserve(std::max(block_size_, rest) + LeastRead());
  }
  pending_.append(run.data() + cut, run.size() - cut);
  run.resize(cut);
  search_.Drop(cut);
  return kStatements;
}

}  // namespace sqlglean::io

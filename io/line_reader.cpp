#include "io/line_reader.h"

#include "io/line_ends.h"

namespace sqlglean::io {

LineReader::Event LineReader::Next(std::string_view& line) {
  while (true) {
    if (skip_lf_ && from_ < buffer_.size()) {
      if (buffer_[from_] == '\n') ++from_;
      skip_lf_ = false;
    }
    const std::string_view rest = std::string_view(buffer_).substr(from_);
    const std::size_t end = FindLineEnd(rest, 0);
    if (end != std::string_view::npos) {
      line = rest.substr(0, end);
      skip_lf_ = rest[end] == '\r';
      from_ += end + 1;
      return kLine;
    }
    if (ended_) {
      if (rest.empty()) return kEnd;
      line = rest;
      from_ = buffer_.size();
      return kLine;
    }
    // Keep only the unfinished line before reading on.
    buffer_.erase(0, from_);
    from_ = 0;
    const Wait wait = !input_.streamed() || waited_ ? Wait::kForever : Wait::kNone;
    switch (input_.Read(buffer_, block_size_, wait)) {
      case TextInput::kText:
        waited_ = false;
        break;
      case TextInput::kNothingYet:
        waited_ = true;
        return kWaiting;
      case TextInput::kEnd:
        ended_ = true;
        break;
      case TextInput::kFailed:
        // A line cut by a failure is not handed out: read as a whole line it
        // could give a wrong answer.
        buffer_.clear();
        ended_ = true;
        break;
    }
  }
}

}  // namespace sqlglean::io

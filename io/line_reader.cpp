#include "io/line_reader.h"

namespace sqlglean::io {

LineReader::Event LineReader::Next(std::string_view& line) {
  while (true) {
    if (splitter_.Next(rest_, line)) return kLine;
    if (ended_) return splitter_.Last(line) ? kLine : kEnd;
    // The splitter holds the unfinished line: the buffer takes new text only.
    buffer_.clear();
    const Wait wait = !input_.streamed() || waited_ ? Wait::kForever : Wait::kNone;
    const TextInput::Status status = input_.Read(buffer_, block_size_, wait);
    rest_ = buffer_;
    switch (status) {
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
        splitter_ = LineSplitter();
        rest_ = {};
        ended_ = true;
        break;
    }
  }
}

}  // namespace sqlglean::io

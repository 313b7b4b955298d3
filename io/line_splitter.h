// Cuts text into lines, whether it is held whole or arrives in chunks. Lines
// end at CR LF, LF or a CR alone, in any mix (see line_ends.h); the line end
// is not part of the line. Lines are numbered from 1, and the last one needs
// no line end.
#ifndef SQLGLEAN_IO_LINE_SPLITTER_H_
#define SQLGLEAN_IO_LINE_SPLITTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "io/line_ends.h"

namespace sqlglean::io {

// The line at the start of some bytes, and where the next one starts.
struct LineStep {
  std::string_view line;   // up to its line end, or to the end of the bytes
  const char* next;        // just past the line end (a CR LF taken whole), or the end
  bool ended;              // a line end came before the end of the bytes
  bool tab;                // the line holds a TAB
  bool cr_at_end;          // the line end is a CR and the last byte: an LF that
                           // comes next, in later bytes, belongs to it
};

// Every splitter steps through lines here, so that a CR LF is one line end
// in one place only.
inline LineStep StepLine(const char* at, const char* end) {
  LineStep step{};
  const char* const line_end = FindLineEnd(at, end, step.tab);
  step.line = std::string_view(at, static_cast<std::size_t>(line_end - at));
  step.ended = line_end != end;
  step.next = step.ended ? line_end + 1 : end;
  if (step.ended && *line_end == '\r') {
    if (step.next == end) {
      step.cr_at_end = true;
    } else if (*step.next == '\n') {
      ++step.next;
    }
  }
  return step;
}

// A text held whole in memory: every line is a view into `text`. A sink that
// takes a third argument learns whether the line holds a TAB.
template <typename Sink>
void SplitLines(std::string_view text, Sink&& sink) {
  const char* at = text.data();
  const char* const end = at + text.size();
  std::uint64_t number = 0;
  while (at < end) {
    const LineStep step = StepLine(at, end);
    if constexpr (std::is_invocable_v<Sink, std::string_view, std::uint64_t, bool>) {
      sink(step.line, ++number, step.tab);
    } else {
      sink(step.line, ++number);
    }
    at = step.next;
  }
}

// Bytes that arrive in chunks cut anywhere, even between the CR and the LF of
// one line end. Lines are taken one at a time (Next, Last) or handed to a
// sink (Push, Finish).
class LineSplitter {
 public:
  // Takes the next whole line from the front of `bytes` (after the start of
  // it kept from earlier chunks) and counts it; `line` stays valid until the
  // next call. False when no line ends in `bytes`: the rest is kept.
  bool Next(std::string_view& bytes, std::string_view& line);

  // The input ended: takes a last line without a line end, if there is one.
  bool Last(std::string_view& line);

  // Calls sink(line, number) for each whole line in `bytes`; keeps an
  // unfinished last line for the next call.
  template <typename Sink>
  void Push(std::string_view bytes, Sink&& sink) {
    std::string_view line;
    while (Next(bytes, line)) sink(line, number_);
  }

  // The input ended: a last line without a line end is a line too.
  template <typename Sink>
  void Finish(Sink&& sink) {
    std::string_view line;
    if (Last(line)) sink(line, number_);
  }

  std::uint64_t lines() const { return number_; }

 private:
  // A line taken from `partial_` is held there until the next call.
  void DropTakenPartial() {
    if (!partial_taken_) return;
    partial_.clear();
    partial_taken_ = false;
  }

  std::string partial_;  // the start of a line that has not ended yet
  bool partial_taken_ = false;  // `partial_` is the line taken last
  bool after_cr_ = false;  // the last line ended with a CR: an LF now ends nothing
  std::uint64_t number_ = 0;
};

inline bool LineSplitter::Next(std::string_view& bytes, std::string_view& line) {
  if (partial_taken_ || after_cr_) [[unlikely]] {
    DropTakenPartial();
    if (after_cr_ && !bytes.empty()) {
      after_cr_ = false;
      if (bytes.front() == '\n') bytes.remove_prefix(1);
    }
  }
  if (bytes.empty()) return false;
  const char* const end = bytes.data() + bytes.size();
  const LineStep step = StepLine(bytes.data(), end);
  if (!step.ended) {
    partial_.append(bytes);
    bytes.remove_prefix(bytes.size());
    return false;
  }
  ++number_;
  if (partial_.empty()) {
    line = step.line;
  } else {
    partial_.append(step.line);
    line = partial_;
    partial_taken_ = true;
  }
  after_cr_ = step.cr_at_end;
  bytes = std::string_view(step.next, static_cast<std::size_t>(end - step.next));
  return true;
}

inline bool LineSplitter::Last(std::string_view& line) {
  DropTakenPartial();
  after_cr_ = false;
  if (partial_.empty()) return false;
  ++number_;
  line = partial_;
  partial_taken_ = true;
  return true;
}

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_LINE_SPLITTER_H_

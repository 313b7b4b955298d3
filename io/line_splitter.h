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
// one line end.
class LineSplitter {
 public:
  // Calls sink(line, number) for each whole line in `bytes`; keeps an
  // unfinished last line for the next call.
  template <typename Sink>
  void Push(std::string_view bytes, Sink&& sink);

  // The input ended: a last line without a line end is a line too.
  template <typename Sink>
  void Finish(Sink&& sink);

  std::uint64_t lines() const { return number_; }

 private:
  std::string partial_;  // the start of a line that has not ended yet
  bool after_cr_ = false;  // the last line ended with a CR: an LF now ends nothing
  std::uint64_t number_ = 0;
};

template <typename Sink>
void LineSplitter::Push(std::string_view bytes, Sink&& sink) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  if (at == end) return;
  if (after_cr_) {
    after_cr_ = false;
    if (*at == '\n') ++at;
  }
  while (at < end) {
    const LineStep step = StepLine(at, end);
    if (!step.ended) {
      partial_.append(at, end);
      return;
    }
    if (partial_.empty()) {
      sink(step.line, ++number_);
    } else {
      partial_.append(step.line);
      sink(std::string_view(partial_), ++number_);
      partial_.clear();
    }
    after_cr_ = step.cr_at_end;
    at = step.next;
  }
}

template <typename Sink>
void LineSplitter::Finish(Sink&& sink) {
  if (!partial_.empty()) {
    sink(std::string_view(partial_), ++number_);
    partial_.clear();
  }
  after_cr_ = false;
}

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_LINE_SPLITTER_H_

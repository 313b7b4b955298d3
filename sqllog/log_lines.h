// Cuts the bytes of a log into lines. Stands between the input (a file, a
// pipe) and the log reader, which only ever sees whole lines with numbers.
#ifndef SQLGLEAN_SQLLOG_LOG_LINES_H_
#define SQLGLEAN_SQLLOG_LOG_LINES_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "io/line_ends.h"

namespace sqlglean::sqllog {

// Lines end at CR LF, LF or a CR alone, in any mix; the line end is not part
// of the line. Lines are numbered from 1. Bytes may arrive in chunks cut
// anywhere, even between the CR and the LF of one line end.
class LogLineSplitter {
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

// The same for a text held whole in memory: every line is a view into `text`.
// A sink that takes a third argument learns whether the line holds a TAB.
template <typename Sink>
void SplitLines(std::string_view text, Sink&& sink) {
  const char* at = text.data();
  const char* const end = at + text.size();
  std::uint64_t number = 0;
  while (at < end) {
    bool tab = false;
    const char* line_end = io::FindLineEnd(at, end, tab);
    const std::string_view line(at, static_cast<std::size_t>(line_end - at));
    if constexpr (std::is_invocable_v<Sink, std::string_view, std::uint64_t, bool>) {
      sink(line, ++number, tab);
    } else {
      sink(line, ++number);
    }
    if (line_end == end) return;
    at = line_end + 1;
    if (*line_end == '\r' && at < end && *at == '\n') ++at;
  }
}

template <typename Sink>
void LogLineSplitter::Push(std::string_view bytes, Sink&& sink) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  if (at == end) return;
  if (after_cr_) {
    after_cr_ = false;
    if (*at == '\n') ++at;
  }
  while (at < end) {
    bool tab = false;
    const char* line_end = io::FindLineEnd(at, end, tab);
    if (line_end == end) {
      partial_.append(at, end);
      return;
    }
    if (partial_.empty()) {
      sink(std::string_view(at, line_end - at), ++number_);
    } else {
      partial_.append(at, line_end);
      sink(std::string_view(partial_), ++number_);
      partial_.clear();
    }
    at = line_end + 1;
    if (*line_end == '\r') {
      if (at == end) {
        after_cr_ = true;
      } else if (*at == '\n') {
        ++at;
      }
    }
  }
}

template <typename Sink>
void LogLineSplitter::Finish(Sink&& sink) {
  if (!partial_.empty()) {
    sink(std::string_view(partial_), ++number_);
    partial_.clear();
  }
  after_cr_ = false;
}

}  // namespace sqlglean::sqllog

#endif  // SQLGLEAN_SQLLOG_LOG_LINES_H_

#ifndef SQLGLEAN_IO_RUN_START_H_
#define SQLGLEAN_IO_RUN_START_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sqlglean::io {

// What starts a run: a line holding `mark` that `accepts` takes (any such
// line when it is null). A formatted file's statements start at any line
// holding the header mark (kStatementStartRule); a log's blocks at its
// statement header records. `accepts` sees the whole line, without its
// line end.
struct RunStartRule {
  std::string_view mark;
  bool (*accepts)(std::string_view line) = nullptr;
};

// Finds the last line that starts a run in a text that grows at its end, as
// a stream's text waiting to be cut does, looking at each byte a bounded
// number of times however the text arrives: the start of the line still
// open, and whether it holds the mark, are kept while it goes on, so a long
// line is neither searched again nor searched back through on each call.
// A line that `accepts` must see counts once its line end has come, and is
// looked at then, once.
class RunStartSearch {
 public:
  explicit RunStartSearch(const RunStartRule& rule) : rule_(rule) {}

  // `text` holds the bytes it held at the last call (less those dropped),
  // and perhaps more after them. The start of its last line after the first
  // that starts a run; 0 when there is none. With `at_end` the text's last
  // line is whole though no line end follows it (and no more will come).
  std::size_t Last(std::string_view text, bool at_end = false);

  // The text's first `count` bytes went: up to the last run start found, or
  // fewer.
  void Drop(std::size_t count);

  // A new text: nothing of it has been looked at.
  void Restart();

  // The bytes looked at so far, counting each time a byte is looked at
  // again: tests hold it to a few times the text.
  std::uint64_t bytes_examined() const { return examined_; }

 private:
  // Whether the line [start, end) starts a run, given that it holds the
  // mark.
  bool Takes(std::string_view text, std::size_t start, std::size_t end);

  RunStartRule rule_;
  std::size_t searched_ = 0;     // the bytes looked through
  std::size_t open_line_ = 0;    // where the line that has not ended yet starts
  bool open_line_mark_ = false;  // a mark lies in it, before searched_
  std::size_t last_ = 0;         // the last run start found
  std::uint64_t examined_ = 0;
};

// The last place at or after `from` where `word` starts in `text`, or npos:
// text.rfind(word), from `from` on, 16 places at a time where rfind compares
// at each.
std::size_t FindLast(std::string_view text, std::string_view word, std::size_t from = 0);

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_RUN_START_H_

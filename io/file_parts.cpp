#include "io/file_parts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "io/line_ends.h"

namespace sqlglean::io {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// What is read past a part's end at first: enough for the end of the
// statement that runs over it, most of the time.
constexpr std::size_t kLookahead = std::size_t{1} << 14;

// How much of a line that runs on past a part is read at a time to learn
// whether it holds a mark, into room that is used again.
constexpr std::size_t kAheadWindow = std::size_t{1} << 16;

// The text of a file from `base` on, read into a block as far as it is
// needed. Positions are counted from `base`.
class PartText {
 public:
  PartText(const TextInput& input, std::uint64_t base, std::uint64_t size, TextBlock& block,
           const RunStartRule& rule)
      : input_(input), base_(base), length_(size - base), block_(block), rule_(rule) {
    block_.clear();
  }

  std::string_view view() const { return View(block_); }
  // Everything up to the text's end (as it was when opened) has been read.
  bool complete() const { return block_.size() == length_; }

  // Reads until `size` bytes are held, or the text ends.
  void ReadUpTo(std::size_t size) {
    const std::size_t target = static_cast<std::size_t>(std::min<std::uint64_t>(size, length_));
    if (block_.capacity() < target) block_.reserve(std::max(target, 2 * block_.capacity()));
    while (block_.size() < target) {
      const std::size_t held = block_.size();
      block_.resize(target);  // no clearing: the read writes it
      const ReadResult got = input_.ReadAt(block_.data() + held, target - held, base_ + held);
      block_.resize(held + (got.status == ReadResult::kData ? got.size : 0));
      if (got.status == ReadResult::kFailed) throw PartReadError{got.error};
      if (got.status != ReadResult::kData) {
        length_ = held;  // the file was cut short meanwhile: it ends here
        return;
      }
    }
  }

  // Reads at least as much again.
  void Grow() { ReadUpTo(std::max(2 * block_.size(), block_.size() + kLookahead)); }

  // The first CR or LF at or after `from`, reading on as needed; kNone when
  // the text ends first.
  std::size_t FindLineEndFrom(std::size_t from) {
    while (true) {
      const std::size_t end = FindLineEnd(view(), std::min(from, view().size()));
      if (end != kNone || complete()) return end;
      from = std::max(from, view().size());
      Grow();
    }
  }

  // The start of the first line that starts a run and holds its mark at or
  // after `from`, the mark ending before `limit`, reading on as needed;
  // kNone when there is none.
  std::size_t FindStartFrom(std::size_t from, std::size_t limit) {
    while (true) {
      const std::size_t mark = FindMarkFrom(from, limit);
      if (mark == kNone) return kNone;
      const std::size_t start = LineStart(view(), mark);
      if (rule_.accepts == nullptr) return start;
      const std::size_t end = FindLineEndFrom(mark);
      const std::size_t line_end = end == kNone ? view().size() : end;
      if (rule_.accepts(view().substr(start, line_end - start))) return start;
      if (end == kNone) return kNone;
      from = end + 1;  // the rest of the line starts nothing
    }
  }

  // The first line that starts a run among the lines that start in a part
  // (whose bytes, from one before it, are held up to `part_end`), from
  // `from`, a line start; kNone when none does. The lines that end in the
  // part are searched in what is held; the last, when it runs on past the
  // part, is held only when it starts the run.
  std::size_t FindStartInPart(std::size_t from, std::size_t part_end) {
    const std::size_t held = std::min(part_end, view().size());
    const std::size_t last_line = complete() ? held : LineStart(view(), held);
    const std::size_t start = FindStartFrom(from, last_line);
    if (start != kNone || last_line == held || !LastLineHoldsMark(last_line)) return start;
    if (rule_.accepts == nullptr) return last_line;
    const std::size_t end = FindLineEndFrom(last_line);
    const std::size_t line_end = end == kNone ? view().size() : end;
    return rule_.accepts(view().substr(last_line, line_end - last_line)) ? last_line : kNone;
  }

 private:
  // Whether the held text's last line, from `line_start`, holds the mark
  // before it ends. What lies past the held text is read a window at a time
  // into room after it and not kept: a long line that starts no run is read
  // once, and not held.
  bool LastLineHoldsMark(std::size_t line_start) {
    const std::string_view mark = rule_.mark;
    const std::size_t held = block_.size();
    if (view().find(mark, line_start) != kNone) return true;
    // The line's last bytes, which a mark cut by the held text's end goes on
    // from, are copied to the window's start.
    std::size_t carried = std::min(mark.size() - 1, held - line_start);
    std::uint64_t offset = held;  // of the next byte to read, from base_
    if (block_.capacity() < held + mark.size() + kAheadWindow) block_.reserve(held + mark.size() + kAheadWindow);
    block_.resize(held + mark.size() + kAheadWindow);  // no clearing: the reads write it
    char* const window = block_.data() + held;
    std::memcpy(window, window - carried, carried);
    bool found = false;
    while (offset < length_) {
      const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(kAheadWindow, length_ - offset));
      const ReadResult got = input_.ReadAt(window + carried, room, base_ + offset);
      if (got.status == ReadResult::kFailed) {
        block_.resize(held);
        throw PartReadError{got.error};
      }
      if (got.status != ReadResult::kData || got.size == 0) break;  // the file was cut short: it ends here
      offset += got.size;
      const std::string_view read(window, carried + got.size);
      const std::size_t line_end = FindLineEnd(read, carried);
      const std::string_view line = read.substr(0, line_end == kNone ? read.size() : line_end);
      if (line.find(mark) != kNone) {
        found = true;
        break;
      }
      if (line_end != kNone) break;
      carried = std::min(mark.size() - 1, read.size());
      std::memmove(window, read.data() + read.size() - carried, carried);
    }
    block_.resize(held);
    return found;
  }

  // The first mark at or after `from` that ends before `limit`, reading on
  // as needed; kNone when there is none.
  std::size_t FindMarkFrom(std::size_t from, std::size_t limit) {
    const std::string_view mark_text = rule_.mark;
    while (true) {
      const std::string_view text = view().substr(0, limit);
      const std::size_t mark = from <= text.size() ? text.find(mark_text, from) : kNone;
      if (mark != kNone || complete() || text.size() >= limit) return mark;
      // A mark cut in two by what is held so far is found on the next pass.
      from = std::max(from, text.size() >= mark_text.size() ? text.size() - mark_text.size() + 1 : 0);
      Grow();
    }
  }

  const TextInput& input_;
  std::uint64_t base_;
  std::uint64_t length_;
  TextBlock& block_;
  const RunStartRule& rule_;
};

}  // namespace

unsigned WorkersForParts(unsigned workers, std::uint64_t size, std::uint64_t part_size) {
  return static_cast<unsigned>(std::min<std::uint64_t>(workers, (size + part_size - 1) / part_size));
}

std::string_view ReadPartRun(const TextInput& input, std::uint64_t size, FilePart part, TextBlock& block,
                             const RunStartRule& rule) {
  const std::uint64_t to = std::min(part.to, size);
  const std::uint64_t from = std::min(part.from, to);
  if (from == to) return {};
  // One byte before the part tells whether its first byte starts a line.
  const std::uint64_t base = from == 0 ? 0 : from - 1;
  PartText text(input, base, size, block, rule);
  const auto part_end = static_cast<std::size_t>(to - base);

  std::size_t start = 0;  // the first part starts with the text
  if (from > 0) {
    // Only the part's own bytes are read until a run is known to start in
    // it: the parts inside a long line read nothing more.
    text.ReadUpTo(part_end);
    // Lines that start in the part: after a line end in [from - 1, to - 1).
    const std::size_t first_line_end = FindLineEnd(text.view().substr(0, part_end - 1), 0);
    if (first_line_end == kNone) return {};
    start = text.FindStartInPart(first_line_end + 1, part_end);
    if (start == kNone) return {};
  }
  text.ReadUpTo(part_end + kLookahead);
  // The line holding the part's last byte ends here; the run ends where the
  // first statement after it starts.
  const std::size_t last_line_end = text.FindLineEndFrom(part_end - 1);
  std::size_t end = text.view().size();
  if (last_line_end != kNone) {
    const std::size_t next = text.FindStartFrom(last_line_end + 1, kNone);
    end = next == kNone ? text.view().size() : next;
  }
  return text.view().substr(start, end - start);
}

}  // namespace sqlglean::io

#include "io/file_parts.h"

#include <algorithm>
#include <string_view>

#include "io/line_ends.h"

namespace sqlglean::io {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// What is read past a part's end at first: enough for the end of the
// statement that runs over it, most of the time.
constexpr std::size_t kLookahead = std::size_t{1} << 14;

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

 private:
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
  text.ReadUpTo(part_end + kLookahead);

  // The line holding the part's last byte ends here: a mark before it is on
  // a line that starts in the part (or before it), one after it is not.
  const std::size_t last_line_end = text.FindLineEndFrom(part_end - 1);
  const std::size_t lines_end = last_line_end == kNone ? text.view().size() : last_line_end;

  std::size_t start = 0;  // the first part starts with the text
  if (from > 0) {
    // Lines that start in the part: after a line end in [from - 1, to - 1).
    const std::size_t first_line_end = FindLineEnd(text.view().substr(0, part_end - 1), 0);
    if (first_line_end == kNone) return {};
    start = text.FindStartFrom(first_line_end + 1, lines_end);
    if (start == kNone) return {};
  }
  // The run ends where the first statement after the part starts.
  std::size_t end = text.view().size();
  if (last_line_end != kNone) {
    const std::size_t next = text.FindStartFrom(last_line_end + 1, kNone);
    end = next == kNone ? text.view().size() : next;
  }
  return text.view().substr(start, end - start);
}

}  // namespace sqlglean::io

#include "io/run_start.h"

#include <algorithm>
#include <cstring>

#include "io/line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sqlglean::io {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

}  // namespace

std::size_t FindLast(std::string_view text, std::string_view word, std::size_t from) {
  if (word.empty()) return from <= text.size() ? text.size() : kNone;
  if (text.size() < word.size() || text.size() - word.size() < from) return kNone;
  const char* const data = text.data();
  std::size_t end = text.size() - word.size() + 1;  // places [from, end) are left to try
#if defined(__SSE2__)
  // A place whose first and last bytes match is compared whole.
  const std::size_t last = word.size() - 1;
  const __m128i first_byte = _mm_set1_epi8(word.front());
  const __m128i last_byte = _mm_set1_epi8(word.back());
  for (; end - from >= 16; end -= 16) {
    const char* const at = data + end - 16;
    const __m128i firsts = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first_byte);
    const __m128i lasts = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + last)), last_byte);
    auto places = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firsts, lasts)));
    while (places != 0) {
      const int k = 31 - __builtin_clz(places);
      if (std::memcmp(at + k, word.data(), word.size()) == 0) return static_cast<std::size_t>(at + k - data);
      places &= ~(1u << k);
    }
  }
#endif
  while (end > from) {
    --end;
    if (std::memcmp(data + end, word.data(), word.size()) == 0) return end;
  }
  return kNone;
}

bool RunStartSearch::Takes(std::string_view text, std::size_t start, std::size_t end) {
  if (start == 0) return false;  // the text's first line: its run starts there already
  if (rule_.accepts == nullptr) return true;
  examined_ += end - start;
  return rule_.accepts(text.substr(start, end - start));
}

std::size_t RunStartSearch::Last(std::string_view text, bool at_end) {
  const std::size_t size = text.size();
  const std::size_t from = std::min(searched_, size);
  if (from == size && !at_end) return last_;
  searched_ = size;
  const std::string_view mark = rule_.mark;
  // The lines before the last line end among the new bytes have ended.
  const std::size_t last_end = FindLastLineEnd(text, from);
  examined_ += size - (last_end == kNone ? from : last_end);
  // A mark cut in two by the end of the bytes before is looked for again.
  const std::size_t back = mark.empty() ? 0 : mark.size() - 1;
  const std::size_t mark_from = std::max(open_line_, from > back ? from - back : 0);

  if (last_end == kNone && !at_end) {
    // The open line goes on: a mark in it is remembered, and is enough where
    // the rule does not look at the line.
    if (!open_line_mark_) {
      open_line_mark_ = text.find(mark, mark_from) != kNone;
      examined_ += size - mark_from;
      if (open_line_mark_ && rule_.accepts == nullptr && open_line_ > 0) last_ = open_line_;
    }
    return last_;
  }

  std::size_t found = kNone;
  // The line after the last line end is open (with `at_end` it has ended,
  // at the text's end).
  const std::size_t open = at_end ? size : last_end + 1;
  bool open_mark = false;
  if (!at_end) {
    open_mark = text.find(mark, open) != kNone;
    examined_ += size - open;
    if (open_mark && rule_.accepts == nullptr) found = open;
  }
  // The lines that have ended, from the last back, until one starts a run.
  // The first of them is the line that was open: it starts where that one
  // did.
  bool open_line_seen = false;
  for (std::size_t to = at_end ? size : last_end; found == kNone;) {
    const std::size_t mark_at = FindLast(text.substr(0, to), mark, mark_from);
    examined_ += to > mark_from ? to - (mark_at == kNone ? mark_from : mark_at) : 0;
    if (mark_at == kNone) break;
    const std::size_t end_before = mark_at > from ? FindLastLineEnd(text.substr(0, mark_at), from) : kNone;
    if (mark_at > from) examined_ += mark_at - (end_before == kNone ? from : end_before);
    const std::size_t start = end_before == kNone ? open_line_ : end_before + 1;
    const std::size_t end = std::min(FindLineEnd(text, mark_at), size);
    examined_ += end - mark_at;
    open_line_seen = open_line_seen || start == open_line_;
    if (Takes(text, start, end)) found = start;
    to = start;
  }
  if (found == kNone && open_line_mark_ && !open_line_seen) {
    // The line that was open, with a mark before the new bytes, has ended.
    const std::size_t end = std::min(FindLineEnd(text, from), size);
    examined_ += end - from;
    if (Takes(text, open_line_, end)) found = open_line_;
  }
  if (found != kNone) last_ = found;
  open_line_ = open;
  open_line_mark_ = open_mark;
  return last_;
}

void RunStartSearch::Drop(std::size_t count) {
  searched_ -= std::min(count, searched_);
  open_line_ -= std::min(count, open_line_);
  last_ -= std::min(count, last_);
}

void RunStartSearch::Restart() {
  searched_ = 0;
  open_line_ = 0;
  open_line_mark_ = false;
  last_ = 0;
}

}  // namespace sqlglean::io

#ifndef SQLGLEAN_IO_LINE_ENDS_H_
#define SQLGLEAN_IO_LINE_ENDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sqlglean::io {

// Logs come with CR LF, LF or, from old editors, a lone CR at the end of
// each line; every one of them ends a line, and CR LF is one line end.
inline bool IsLineEndByte(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF in [from, to), or `to`; `tab` says whether a TAB comes
// before it. One pass over the bytes: most lines of a log are short.
inline const char* FindLineEnd(const char* from, const char* to, bool& tab) {
  const char* at = from;
  tab = false;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ht = _mm_set1_epi8('\t');
  for (; to - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    const auto tabs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ht)));
    if (ends != 0) {
      const int first = __builtin_ctz(ends);
      tab = tab || (tabs & ((1u << first) - 1)) != 0;
      return at + first;
    }
    tab = tab || tabs != 0;
  }
#endif
  for (; at < to; ++at) {
    if (*at == '\r' || *at == '\n') return at;
    if (*at == '\t') tab = true;
  }
  return to;
}

#if defined(__SSE2__)
// Counts matching bytes 16 at a time, in byte lanes that are summed before
// they can overflow (each lane gains at most one a step).
class ByteLaneCounter {
 public:
  // `matches` holds 0xFF in each lane that matched, else 0.
  void Add(__m128i matches) {
    lanes_ = _mm_sub_epi8(lanes_, matches);  // a match is -1
    if (++steps_ == 255) Sum();
  }
  std::uint64_t Total() {
    Sum();
    return total_;
  }

 private:
  void Sum() {
    const __m128i sums = _mm_sad_epu8(lanes_, _mm_setzero_si128());
    total_ += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
              static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    lanes_ = _mm_setzero_si128();
    steps_ = 0;
  }

  __m128i lanes_ = _mm_setzero_si128();
  int steps_ = 0;
  std::uint64_t total_ = 0;
};
#endif

// The first CR or LF at or after `from`, or npos.
inline std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  const char* const end = text.data() + text.size();
  bool tab = false;
  const char* const found = FindLineEnd(text.data() + from, end, tab);
  return found == end ? std::string_view::npos : static_cast<std::size_t>(found - text.data());
}

// The last CR or LF at or after `from`, or npos: the way back to a line's
// start, 16 bytes at a time (find_last_of tests each byte against a set).
inline std::size_t FindLastLineEnd(std::string_view text, std::size_t from = 0) {
  const char* const begin = text.data() + from;
  const char* at = text.data() + text.size();
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at - begin >= 16; at -= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 16));
    const auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    if (ends != 0) return static_cast<std::size_t>(at - 16 - text.data()) + (31 - __builtin_clz(ends));
  }
#endif
  while (at > begin) {
    --at;
    if (*at == '\r' || *at == '\n') return static_cast<std::size_t>(at - text.data());
  }
  return std::string_view::npos;
}

// Where the line holding `position` starts: just after the last CR or LF
// before it, or 0.
std::size_t LineStart(std::string_view text, std::size_t position);

// The length of `text` up to and including its last line end; 0 without one.
std::size_t CompleteLinesLength(std::string_view text);

// Appends `text` to `out`; with `lf` (the commands' --lf) every CR LF of it
// becomes LF, and a lone CR stays.
void AppendWithLineEnds(std::string& out, std::string_view text, bool lf);

// How many line ends `text` holds: CR LF, LF and a lone CR count once each
// (a CR at the very end counts as a lone one). Each byte counts on its own:
// an LF counts, and so does a CR that no LF follows.
inline std::uint64_t CountLineEnds(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = begin;
  std::uint64_t ends = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  ByteLaneCounter counter;
  for (; end - at > 16; at += 16) {  // the byte after the 16 is read too
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i feeds = _mm_cmpeq_epi8(bytes, lf);
    const __m128i lone_returns = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(bytes, cr));
    counter.Add(_mm_or_si128(feeds, lone_returns));
  }
  ends = counter.Total();
#endif
  for (; at < end; ++at) {
    if (*at == '\n' || (*at == '\r' && (at + 1 == end || at[1] != '\n'))) ++ends;
  }
  return ends;
}

// How many lines `text` holds when every line end in it is a CR LF and it
// ends with one; 0 when any is not (a lone CR or LF), or it ends otherwise.
inline std::uint64_t CountCrLfLines(std::string_view text) {
  const std::size_t size = text.size();
  if (size < 2 || text[size - 2] != '\r' || text[size - 1] != '\n' || text[0] == '\n') return 0;
  const char* const begin = text.data();
  std::uint64_t lines = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  // A CR at a place and an LF at the next go together, 16 places at a time.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  ByteLaneCounter counter;
  for (; at + 17 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at + 1));
    const __m128i returns = _mm_cmpeq_epi8(bytes, cr);
    if (_mm_movemask_epi8(_mm_xor_si128(returns, _mm_cmpeq_epi8(next, lf))) != 0) return 0;
    counter.Add(returns);
  }
  lines = counter.Total();
#endif
  for (; at + 1 < size; ++at) {
    if ((begin[at] == '\r') != (begin[at + 1] == '\n')) return 0;
    lines += begin[at] == '\r';
  }
  return lines;
}

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_LINE_ENDS_H_

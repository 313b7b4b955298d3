// Cuts the bytes of a log into lines. Stands between the input (a file, a
// pipe) and the log reader, which only ever sees whole lines with numbers.
#ifndef SQLGLEAN_SQLLOG_LOG_LINES_H_
#define SQLGLEAN_SQLLOG_LOG_LINES_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The same for a text held whole in memory: every line is a view into `text`.
// A sink that takes a third argument learns whether the line holds a TAB.
template <typename Sink>
void SplitLines(std::string_view text, Sink&& sink) {
  const char* at = text.data();
  const char* const end = at + text.size();
  std::uint64_t number = 0;
  while (at < end) {
    bool tab = false;
    const char* line_end = FindLineEnd(at, end, tab);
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
    const char* line_end = FindLineEnd(at, end, tab);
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

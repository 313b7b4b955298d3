#include "ssqlutils/byte_scan.h"

#include <cstring>

namespace sqlglean::ssqlutils {

// Sixteen candidate places at a time: those whose first and last bytes both
// match (two loads, two compares), and only they are compared in full. The
// loads stay inside the text; the rest goes to the byte loop.
std::size_t FindBytes(std::string_view text, std::string_view pattern, std::size_t from) {
  const std::size_t n = text.size();
  const std::size_t m = pattern.size();
  if (m == 0) return from <= n ? from : std::string_view::npos;
  if (m > n || from > n - m) return std::string_view::npos;
  if (m == 1) return text.find(pattern[0], from);
  std::size_t i = from;
#if defined(__SSE2__)
  const char* data = text.data();
  const __m128i first = _mm_set1_epi8(pattern[0]);
  const __m128i last = _mm_set1_epi8(pattern[m - 1]);
  for (; i + (m - 1) + 16 <= n; i += 16) {
    const __m128i at_first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i at_last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(at_first, first), _mm_cmpeq_epi8(at_last, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (std::memcmp(data + at + 1, pattern.data() + 1, m - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
#endif
  return text.find(pattern, i);
}

}  // namespace sqlglean::ssqlutils

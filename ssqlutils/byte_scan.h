#ifndef SQLGLEAN_SSQLUTILS_BYTE_SCAN_H_
#define SQLGLEAN_SSQLUTILS_BYTE_SCAN_H_

// Searches that pass over uninteresting bytes sixteen at a time (SSE2, which
// every x86-64 processor and the 32-bit DLL's target have), byte by byte
// elsewhere. Each gives exactly what the plain byte loop it replaces gives.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sqlglean::ssqlutils {

// The first place at or after `from` where `pattern` occurs, byte for byte:
// what std::string_view::find(pattern, from) returns, npos included.
std::size_t FindBytes(std::string_view text, std::string_view pattern, std::size_t from);

#if defined(__SSE2__)
// Bit k set where byte k of the sixteen at `at` is one of `kBytes`.
template <char... kBytes>
unsigned BlockHits(const char* at) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first place at or after `from` holding one of `kBytes`; npos when none
// does (or `from` is past the end). Thirty-two bytes a step while they last:
// a statement's items are mostly shorter, so the first step mostly finds
// the stop, and the loop's exit is foreseeable.
template <char... kBytes>
std::size_t FindAnyOf(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const char* data = text.data();
  for (; i + 32 <= n; i += 32) {
    const std::uint32_t mask = BlockHits<kBytes...>(data + i) | (BlockHits<kBytes...>(data + i + 16) << 16);
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  if (i + 16 <= n) {
    const unsigned mask = BlockHits<kBytes...>(data + i);
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    const char c = text[i];
    if (((c == kBytes) || ...)) return i;
  }
  return std::string_view::npos;
}

}  // namespace sqlglean::ssqlutils

#endif  // SQLGLEAN_SSQLUTILS_BYTE_SCAN_H_

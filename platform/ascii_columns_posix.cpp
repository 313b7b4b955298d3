// The ASCII fast order without keys. An ASCII column's key is part 1, the
// weights of its characters that are not passed over, then 0x00, then part
// 2, the entries of its passed-over characters, then 0x00 (part 3 is empty):
// comparing keys byte by byte compares part 1 as weight sequences (a shorter
// one first when it is a prefix of the other) and, where those are equal,
// part 2 as entry sequences the same way. Most columns have no passed-over
// character: their part 1 is one weight per byte, so two of them compare at
// the first byte where they differ in weight, and only there is the table
// read.

#include "platform/ascii_columns_posix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ascii_order_posix.h"
#include "platform/column_keys_posix.h"

namespace sqlglean::platform {
namespace {

// What a byte tells about its column: passed over, or not ASCII at all.
constexpr std::uint8_t kPassedOverClass = 1;
constexpr std::uint8_t kNotAsciiClass = 2;
constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t c = 0; c < 256; ++c) {
    if (kAsciiWeights.weight[c] == 0) table[c] = kPassedOverClass;
    if (kAsciiWeights.weight[c] == kNotAscii) table[c] = kNotAsciiClass;
  }
  return table;
}();

std::uint8_t ClassOfBytes(std::string_view text) {
  std::uint8_t seen = 0;
  for (char c : text) seen |= kClass[static_cast<unsigned char>(c)];
  return seen;
}

#if defined(__SSE2__)
// The passed-over characters of sixteen ASCII bytes, marked 0xFF: controls
// other than TAB, LF, VT, FF and CR, the apostrophe, the hyphen and DEL. A
// byte above 127 may be marked too; it is told apart by its own top bit.
__m128i PassedOverBytes(__m128i block) {
  const __m128i control = _mm_cmplt_epi8(block, _mm_set1_epi8(32));
  const __m128i blank = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(8)),
                                      _mm_cmplt_epi8(block, _mm_set1_epi8(14)));
  __m128i marked = _mm_andnot_si128(blank, control);
  marked = _mm_or_si128(marked, _mm_cmpeq_epi8(block, _mm_set1_epi8('\'')));
  marked = _mm_or_si128(marked, _mm_cmpeq_epi8(block, _mm_set1_epi8('-')));
  return _mm_or_si128(marked, _mm_cmpeq_epi8(block, _mm_set1_epi8(127)));
}

std::uint64_t Load8(const char* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#endif

// Sixteen bytes at a time where the column has as many, the last block
// overlapping the one before; a column of 8 to 15 bytes as two overlapping
// halves of one block. Bytes seen twice change nothing.
std::uint8_t ClassOf(std::string_view text) {
#if defined(__SSE2__)
  const std::size_t n = text.size();
  const char* data = text.data();
  if (n >= 8) {
    __m128i any = _mm_setzero_si128();
    __m128i passed = _mm_setzero_si128();
    auto take = [&any, &passed](__m128i block) {
      any = _mm_or_si128(any, block);
      passed = _mm_or_si128(passed, PassedOverBytes(block));
    };
    if (n >= 16) {
      for (std::size_t i = 0; i + 16 <= n; i += 16) {
        take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
      }
      if (n % 16 != 0) take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 16)));
    } else {
      take(_mm_set_epi64x(static_cast<long long>(Load8(data + n - 8)),
                          static_cast<long long>(Load8(data))));
    }
    // A byte above 127 sends the batch to the keys whatever else is seen.
    if (_mm_movemask_epi8(any) != 0) return kNotAsciiClass;
    return _mm_movemask_epi8(passed) != 0 ? kPassedOverClass : 0;
  }
#endif
  return ClassOfBytes(text);
}

int Sign(bool less) { return less ? -1 : 1; }

// Columns without passed-over characters whose first `from` weights are
// equal. Equal bytes weigh alike, so eight are compared at a time until two
// differ; only there is the table read.
int ComparePlain(std::string_view a, std::string_view b, std::size_t from) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t k = from;
  while (k < n) {
    if (k + 8 <= n) {
      std::uint64_t wa;
      std::uint64_t wb;
      std::memcpy(&wa, a.data() + k, 8);
      std::memcpy(&wb, b.data() + k, 8);
      const std::uint64_t differ = wa ^ wb;
      if (differ == 0) {
        k += 8;
        continue;
      }
      // The first differing byte is the lowest in memory: the lowest bits
      // of a little-endian load, the highest of a big-endian one.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                 : std::countl_zero(differ);
      k += static_cast<std::size_t>(bit / 8);
    } else if (a[k] == b[k]) {
      ++k;
      continue;
    }
    const std::uint8_t wa = kAsciiWeights[static_cast<unsigned char>(a[k])];
    const std::uint8_t wb = kAsciiWeights[static_cast<unsigned char>(b[k])];
    if (wa != wb) return Sign(wa < wb);  // else the same letter in two cases
    ++k;
  }
  return a.size() == b.size() ? 0 : Sign(a.size() < b.size());
}

// The next character at or after `k` that has a weight, or that is passed
// over; the text's size when there is none.
std::size_t NextWeighing(std::string_view text, std::size_t k) {
  while (k < text.size() && kAsciiWeights[static_cast<unsigned char>(text[k])] == 0) ++k;
  return k;
}
std::size_t NextPassedOver(std::string_view text, std::size_t k) {
  while (k < text.size() && kAsciiWeights[static_cast<unsigned char>(text[k])] != 0) ++k;
  return k;
}

// Any two ASCII columns: part 1, then part 2.
int CompareGeneral(std::string_view a, std::string_view b) {
  std::size_t i = NextWeighing(a, 0);
  std::size_t j = NextWeighing(b, 0);
  while (i < a.size() && j < b.size()) {
    const std::uint8_t wa = kAsciiWeights[static_cast<unsigned char>(a[i])];
    const std::uint8_t wb = kAsciiWeights[static_cast<unsigned char>(b[j])];
    if (wa != wb) return Sign(wa < wb);
    i = NextWeighing(a, i + 1);
    j = NextWeighing(b, j + 1);
  }
  if (i < a.size() || j < b.size()) return Sign(i >= a.size());
  i = NextPassedOver(a, 0);
  j = NextPassedOver(b, 0);
  while (i < a.size() && j < b.size()) {
    // An ASCII character is one byte: its position is its index.
    const std::uint64_t ea = PassedOverEntry(i, static_cast<unsigned char>(a[i]));
    const std::uint64_t eb = PassedOverEntry(j, static_cast<unsigned char>(b[j]));
    if (ea != eb) return Sign(ea < eb);
    i = NextPassedOver(a, i + 1);
    j = NextPassedOver(b, j + 1);
  }
  if (i < a.size() || j < b.size()) return Sign(i >= a.size());
  return 0;
}

std::uint64_t WeightOf(char c) { return kAsciiWeights[static_cast<unsigned char>(c)]; }

// Part 1's weights from the `skip`-th on, zero-padded: passed-over
// characters leave no weight. The count taken tells whether part 1 ends.
std::size_t HeadWeights(std::string_view text, std::size_t skip, std::array<std::uint8_t, 12>& weights) {
  std::size_t taken = 0;
  for (std::size_t k = 0; k < text.size() && taken < weights.size(); ++k) {
    const auto w = static_cast<std::uint8_t>(WeightOf(text[k]));
    if (skip > 0) {
      skip -= w != 0;
      continue;
    }
    weights[taken] = w;
    taken += w != 0;
  }
  return taken;
}

// A column's head at `depth`: part 1's weights 12 * depth to 12 * depth + 11.
Head HeadOf(std::string_view text, bool plain, std::size_t depth) {
  constexpr std::size_t kWeights = 12;
  if (plain) {
    // One weight a byte.
    const std::size_t offset = depth * kWeights;
    if (offset >= text.size()) return {0, 0, true};
    text.remove_prefix(offset);
    if (text.size() >= kWeights) {
      // The common case: twelve loads that do not wait for each other.
      const char* p = text.data();
      const std::uint64_t first = WeightOf(p[0]) << 56 | WeightOf(p[1]) << 48 | WeightOf(p[2]) << 40 |
                                  WeightOf(p[3]) << 32 | WeightOf(p[4]) << 24 | WeightOf(p[5]) << 16 |
                                  WeightOf(p[6]) << 8 | WeightOf(p[7]);
      const std::uint64_t next = WeightOf(p[8]) << 24 | WeightOf(p[9]) << 16 | WeightOf(p[10]) << 8 |
                                 WeightOf(p[11]);
      return {first, static_cast<std::uint32_t>(next), false};
    }
  }
  std::array<std::uint8_t, kWeights> weights{};
  const std::size_t taken = HeadWeights(text, plain ? 0 : depth * kWeights, weights);
  std::uint64_t first = 0;
  for (std::size_t k = 0; k < 8; ++k) first = (first << 8) | weights[k];
  std::uint32_t next = 0;
  for (std::size_t k = 8; k < kWeights; ++k) next = (next << 8) | weights[k];
  return {first, next, taken < kWeights};
}

}  // namespace

AsciiColumnClass ClassifyAsciiColumn(std::string_view text) {
  const std::uint8_t seen = ClassOf(text);
  return {(seen & kNotAsciiClass) != 0, (seen & kPassedOverClass) != 0};
}

bool AsciiColumnOrder::Prepare(std::span<const std::string_view> columns) {
  columns_ = columns;
  plain_.resize(columns.size());
  for (std::size_t index = 0; index < columns.size(); ++index) {
    const std::uint8_t seen = ClassOf(columns[index]);
    if ((seen & kNotAsciiClass) != 0) return false;
    plain_[index] = (seen & kPassedOverClass) == 0;
  }
  return true;
}

Head AsciiColumnOrder::HeadAt(std::size_t i, std::size_t depth) const {
  return HeadOf(columns_[i], plain_[i] != 0, depth);
}

int AsciiColumnOrder::CompareBeyondHeads(std::size_t i, std::size_t j) const {
  // Plain columns with equal heads have equal weights in their first twelve
  // bytes; a column with passed-over characters is compared from its start.
  if (plain_[i] != 0 && plain_[j] != 0) return ComparePlain(columns_[i], columns_[j], kHeadWeights);
  return CompareGeneral(columns_[i], columns_[j]);
}

int AsciiColumnOrder::Compare(std::size_t i, std::size_t j) const {
  const Head a = HeadAt(i, 0);
  const Head b = HeadAt(j, 0);
  if (a.first != b.first) return Sign(a.first < b.first);
  if (a.next != b.next) return Sign(a.next < b.next);
  return CompareBeyondHeads(i, j);
}

std::vector<std::size_t> AsciiColumnOrder::StableOrder(Repeats repeats) const {
  return OrderByHeads(
      columns_.size(), [this](std::size_t i, std::size_t depth) { return HeadAt(i, depth); },
      [this](std::size_t i, std::size_t j) { return CompareBeyondHeads(i, j); }, repeats);
}

}  // namespace sqlglean::platform

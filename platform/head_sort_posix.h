#ifndef SIEBTIDY_PLATFORM_HEAD_SORT_POSIX_H_
#define SIEBTIDY_PLATFORM_HEAD_SORT_POSIX_H_

// The sort both column orders share: each column stands in the sort as an
// entry of sixteen bytes, its head (the first twelve bytes of what its key
// would be, as numbers) and its index. Entries are sorted as numbers without
// a branch on their values, which a processor cannot predict; only columns
// whose heads tie are then compared beyond their heads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace siebtidy::platform {

struct HeadEntry {
  std::uint64_t first;  // key bytes 0..7, the first the highest
  std::uint64_t rest;   // key bytes 8..11 in the upper half; the index in the lower

  static HeadEntry Of(std::uint64_t first, std::uint32_t next, std::size_t index) {
    return {first, (static_cast<std::uint64_t>(next) << 32) | static_cast<std::uint32_t>(index)};
  }
  std::size_t Index() const { return static_cast<std::uint32_t>(rest); }
  bool SameHead(const HeadEntry& other) const {
    return first == other.first && (rest >> 32) == (other.rest >> 32);
  }
};
static_assert(sizeof(HeadEntry) == 16);

// Sorts by (first, rest) as one unsigned number: by head, then by index.
// `scratch` holds as many entries; the sorted entries end up in one of the
// two, the one returned.
std::span<HeadEntry> SortHeadEntries(std::span<HeadEntry> entries, std::span<HeadEntry> scratch);

// Whether an order lists every column, or only the first (by index) of
// each set of equal columns.
enum class Repeats { kKeep, kDrop };

// The indices in column order: by head, then, among columns whose heads
// tie, by `compare_beyond_heads(i, j)` (negative, 0 or positive), and equal
// columns by index, as a stable sort leaves them. Columns with different
// heads always differ, so only ties are compared to find repeats.
template <typename CompareBeyondHeads>
std::vector<std::size_t> OrderByHeads(std::span<const HeadEntry> heads,
                                      CompareBeyondHeads compare_beyond_heads, Repeats repeats) {
  // The entries and the merge's scratch in one block, left uninitialised:
  // the copy and the sort write every entry before it is read.
  const std::size_t n = heads.size();
  const std::unique_ptr<HeadEntry[]> block = std::make_unique_for_overwrite<HeadEntry[]>(2 * n);
  std::copy(heads.begin(), heads.end(), block.get());
  const std::span<HeadEntry> entries =
      SortHeadEntries(std::span<HeadEntry>(block.get(), n), std::span<HeadEntry>(block.get() + n, n));
  std::vector<std::size_t> order;
  order.reserve(entries.size());
  for (std::size_t begin = 0; begin < entries.size();) {
    std::size_t end = begin + 1;
    while (end < entries.size() && entries[end].SameHead(entries[begin])) ++end;
    if (end - begin == 1) {
      order.push_back(entries[begin].Index());
    } else if (end - begin == 2) {
      // The commonest tie, settled by one comparison: the two are in index
      // order already.
      const std::size_t first = entries[begin].Index();
      const std::size_t second = entries[begin + 1].Index();
      const int c = compare_beyond_heads(first, second);
      order.push_back(c <= 0 ? first : second);
      if (c != 0 || repeats == Repeats::kKeep) order.push_back(c <= 0 ? second : first);
    } else {
      // Ties go by index: the result of a stable sort, from one that
      // allocates nothing.
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                entries.begin() + static_cast<std::ptrdiff_t>(end),
                [&compare_beyond_heads](const HeadEntry& a, const HeadEntry& b) {
                  const int c = compare_beyond_heads(a.Index(), b.Index());
                  return c != 0 ? c < 0 : a.Index() < b.Index();
                });
      order.push_back(entries[begin].Index());
      for (std::size_t k = begin + 1; k < end; ++k) {
        if (repeats == Repeats::kDrop &&
            compare_beyond_heads(entries[k - 1].Index(), entries[k].Index()) == 0) {
          continue;
        }
        order.push_back(entries[k].Index());
      }
    }
    begin = end;
  }
  return order;
}

}  // namespace siebtidy::platform

#endif  // SIEBTIDY_PLATFORM_HEAD_SORT_POSIX_H_

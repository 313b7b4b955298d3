#ifndef SQLGLEAN_PLATFORM_HEAD_SORT_POSIX_H_
#define SQLGLEAN_PLATFORM_HEAD_SORT_POSIX_H_

// The sort both column orders share: each column stands in the sort as an
// entry of sixteen bytes, its head (twelve bytes of what its key would be,
// as numbers) and its index. Entries are sorted as numbers without a branch
// on their values, which a processor cannot predict. Columns whose heads tie
// get the next twelve bytes as their head and are sorted again among
// themselves, as deep as they keep tying, so that a long run of columns
// with a common beginning (T1.X_COLUMN_...) reads each text a few times
// rather than at every comparison; small runs, and columns that end alike,
// are compared in full.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sqlglean::platform {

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

// A column's head at some depth: its key's bytes 12 * depth to
// 12 * depth + 11, zero past its end, and whether the key (for the ASCII
// order, its part 1) ends within them. Columns whose heads tie and end there
// differ, if at all, only as a full comparison tells.
struct Head {
  std::uint64_t first;
  std::uint32_t next;
  bool ended;
};

// Runs of tied heads no longer than this are compared in full at once.
inline constexpr std::size_t kComparedRun = 16;

// From this many columns on, the sort's scratch is a block of its own.
inline constexpr std::size_t kScratchApart = 4096;

// The indices of `count` columns in column order: by head (`head_at(index,
// depth)` gives them, from depth 0), by deeper heads among columns whose
// heads tie, then by `compare_beyond_heads(i, j)` (negative, 0 or positive,
// correct for any two columns whose first heads tie), and equal columns by
// index, as a stable sort leaves them. Columns with different heads always
// differ, so only ties are compared to find repeats.
template <typename HeadAt, typename CompareBeyondHeads>
std::vector<std::size_t> OrderByHeads(std::size_t count, HeadAt head_at,
                                      CompareBeyondHeads compare_beyond_heads, Repeats repeats) {
  // The entries and the merge's scratch, left uninitialised: the heads and
  // the sort write every entry before it is read. A usual select list has
  // both in one block; a long one in two, so that the scratch is gone
  // before the order is made and the two never add up.
  const std::size_t n = count;
  const bool apart = n >= kScratchApart;
  std::unique_ptr<HeadEntry[]> block = std::make_unique_for_overwrite<HeadEntry[]>(apart ? n : 2 * n);
  std::unique_ptr<HeadEntry[]> apart_block;
  if (apart) apart_block = std::make_unique_for_overwrite<HeadEntry[]>(n);
  HeadEntry* const one = block.get();
  HeadEntry* const other = apart ? apart_block.get() : one + n;
  for (std::size_t i = 0; i < n; ++i) {
    const Head head = head_at(i, 0);
    one[i] = HeadEntry::Of(head.first, head.next, i);
  }
  const std::span<HeadEntry> entries = SortHeadEntries(std::span<HeadEntry>(one, n), std::span<HeadEntry>(other, n));
  HeadEntry* const spare = entries.data() == one ? other : one;

  // repeat[k]: entry k equals entry k - 1, which only a full comparison can
  // tell; made at the first such pair.
  std::vector<std::uint8_t> repeat;
  auto note_repeat = [&repeat, n, repeats](std::size_t k) {
    if (repeats == Repeats::kKeep) return;
    if (repeat.empty()) repeat.resize(n, 0);
    repeat[k] = 1;
  };
  // The end of the run of heads equal to entry k's, looking no further than
  // `end`.
  auto run_end = [&entries](std::size_t k, std::size_t end) {
    std::size_t last = k + 1;
    while (last < end && entries[last].SameHead(entries[k])) ++last;
    return last;
  };
  // Settles [begin, end), whose heads at `depth` tie: at once when the run is
  // small or its columns end there; otherwise sorts it by the heads at
  // depth + 1 and returns true, its runs still to settle.
  auto settle = [&](std::size_t begin, std::size_t end, std::size_t depth) {
    const std::size_t size = end - begin;
    if (size == 2) {
      // The commonest tie, settled by one comparison: the two are in index
      // order already.
      const int c = compare_beyond_heads(entries[begin].Index(), entries[begin + 1].Index());
      if (c > 0) std::swap(entries[begin], entries[begin + 1]);
      if (c == 0) note_repeat(begin + 1);
      return false;
    }
    if (size <= kComparedRun || head_at(entries[begin].Index(), depth).ended) {
      // Ties go by index: the result of a stable sort, from one that
      // allocates nothing.
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                entries.begin() + static_cast<std::ptrdiff_t>(end),
                [&compare_beyond_heads](const HeadEntry& a, const HeadEntry& b) {
                  const int c = compare_beyond_heads(a.Index(), b.Index());
                  return c != 0 ? c < 0 : a.Index() < b.Index();
                });
      for (std::size_t k = begin + 1; k < end; ++k) {
        if (repeats == Repeats::kDrop && compare_beyond_heads(entries[k - 1].Index(), entries[k].Index()) == 0) {
          note_repeat(k);
        }
      }
      return false;
    }
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t index = entries[k].Index();
      const Head head = head_at(index, depth + 1);
      entries[k] = HeadEntry::Of(head.first, head.next, index);
    }
    const std::span<HeadEntry> sorted =
        SortHeadEntries(entries.subspan(begin, size), std::span<HeadEntry>(spare + begin, size));
    if (sorted.data() != entries.data() + begin) {
      std::copy(sorted.begin(), sorted.end(), entries.begin() + static_cast<std::ptrdiff_t>(begin));
    }
    return true;
  };
  // The runs of each re-sorted run, deepest last: one level per head of
  // depth (a list, not recursion, as a long common beginning makes many), so
  // the list never holds more than the depth reached. A settled entry's head
  // is never read again.
  struct Level {
    std::size_t next;   // where its next run begins
    std::size_t end;
    std::size_t depth;  // of the heads its runs tie on
  };
  std::vector<Level> levels;
  for (std::size_t k = 0; k < n;) {
    const std::size_t last = run_end(k, n);
    if (last - k > 1 && settle(k, last, 0)) levels.push_back({k, last, 1});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next >= level.end) {
        levels.pop_back();
        continue;
      }
      const std::size_t begin = level.next;
      const std::size_t end = run_end(begin, level.end);
      const std::size_t depth = level.depth;
      level.next = end;  // before the list may grow and move
      if (end - begin > 1 && settle(begin, end, depth)) levels.push_back({begin, end, depth + 1});
    }
    k = last;
  }

  if (apart) (spare == one ? block : apart_block).reset();
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (!repeat.empty() && repeat[k] != 0) continue;
    order.push_back(entries[k].Index());
  }
  return order;
}

}  // namespace sqlglean::platform

#endif  // SQLGLEAN_PLATFORM_HEAD_SORT_POSIX_H_

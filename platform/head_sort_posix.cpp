// A bottom-up merge sort whose steps choose by arithmetic, not by branch:
// comparing column heads is a coin toss to the branch predictor, and a
// mispredicted branch costs more than the whole step. Runs of four are
// sorted first by a network of five compare-exchanges.

#include "platform/head_sort_posix.h"

namespace sqlglean::platform {
namespace {

// An entry as one number: the compiler compares it with a subtraction and
// a carry, no branch.
__extension__ using Wide = unsigned __int128;

Wide ValueOf(const HeadEntry& entry) { return (static_cast<Wide>(entry.first) << 64) | entry.rest; }

// `when_set` where `mask` is all ones, `otherwise` where it is zero: a
// choice the compiler cannot turn back into a branch.
HeadEntry Choose(std::uint64_t mask, const HeadEntry& when_set, const HeadEntry& otherwise) {
  return {(when_set.first & mask) | (otherwise.first & ~mask),
          (when_set.rest & mask) | (otherwise.rest & ~mask)};
}

std::uint64_t MaskOf(bool condition) { return 0 - static_cast<std::uint64_t>(condition); }

void CompareExchange(HeadEntry& a, HeadEntry& b) {
  const std::uint64_t swap = MaskOf(ValueOf(b) < ValueOf(a));
  const HeadEntry low = Choose(swap, b, a);
  const HeadEntry high = Choose(swap, a, b);
  a = low;
  b = high;
}

void SortRun(HeadEntry* run, std::size_t size) {
  switch (size) {
    case 4:
      CompareExchange(run[0], run[1]);
      CompareExchange(run[2], run[3]);
      CompareExchange(run[0], run[2]);
      CompareExchange(run[1], run[3]);
      CompareExchange(run[1], run[2]);
      break;
    case 3:
      CompareExchange(run[0], run[1]);
      CompareExchange(run[1], run[2]);
      CompareExchange(run[0], run[1]);
      break;
    case 2:
      CompareExchange(run[0], run[1]);
      break;
    default:
      break;
  }
}

// Merges two sorted runs into `out`; entries never tie, as each holds its
// own index.
void Merge(const HeadEntry* left, const HeadEntry* left_end, const HeadEntry* right,
           const HeadEntry* right_end, HeadEntry* out) {
  while (left < left_end && right < right_end) {
    const bool take_right = ValueOf(*right) < ValueOf(*left);
    *out++ = Choose(MaskOf(take_right), *right, *left);
    right += take_right;
    left += !take_right;
  }
  out = std::copy(left, left_end, out);
  std::copy(right, right_end, out);
}

// The same for runs whose sizes differ by one at most, from both ends at
// once: two chains of steps that do not wait for each other. Step k from the
// front reads places i and j of the runs with i + j = k, and step k from the
// back as far from their ends; k stays below half the total, and so below
// the size of either run, and no step needs a bound.
void MergeFromBothEnds(const HeadEntry* left, std::size_t left_size, const HeadEntry* right,
                       std::size_t right_size, HeadEntry* out) {
  const std::size_t total = left_size + right_size;
  const HeadEntry* left_back = left + left_size - 1;
  const HeadEntry* right_back = right + right_size - 1;
  HeadEntry* out_back = out + total - 1;
  for (std::size_t k = 0; k < total / 2; ++k) {
    const bool take_right = ValueOf(*right) < ValueOf(*left);
    *out++ = Choose(MaskOf(take_right), *right, *left);
    right += take_right;
    left += !take_right;
    const bool take_left_back = ValueOf(*right_back) < ValueOf(*left_back);
    *out_back-- = Choose(MaskOf(take_left_back), *left_back, *right_back);
    left_back -= take_left_back;
    right_back -= !take_left_back;
  }
  // An odd total leaves one entry, in whichever run still has one.
  if (total % 2 != 0) *out = left <= left_back ? *left : *right;
}

}  // namespace

std::span<HeadEntry> SortHeadEntries(std::span<HeadEntry> entries, std::span<HeadEntry> scratch) {
  constexpr std::size_t kRun = 4;
  const std::size_t n = entries.size();
  for (std::size_t begin = 0; begin < n; begin += kRun) {
    SortRun(entries.data() + begin, std::min(kRun, n - begin));
  }
  HeadEntry* from = entries.data();
  HeadEntry* to = scratch.data();
  for (std::size_t width = kRun; width < n; width *= 2) {
    for (std::size_t begin = 0; begin < n; begin += 2 * width) {
      const std::size_t middle = std::min(begin + width, n);
      const std::size_t end = std::min(begin + 2 * width, n);
      const std::size_t left_size = middle - begin;
      const std::size_t right_size = end - middle;
      if (left_size <= right_size + 1 && right_size <= left_size + 1) {
        MergeFromBothEnds(from + begin, left_size, from + middle, right_size, to + begin);
      } else {  // the last pair of a level
        Merge(from + begin, from + middle, from + middle, from + end, to + begin);
      }
    }
    std::swap(from, to);
  }
  return {from, n};
}

}  // namespace sqlglean::platform

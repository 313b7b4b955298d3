// The branch-free sort of column heads must order exactly as a comparison
// sort does: every size up to a few hundred (all run and merge shapes, odd
// and even), heads that tie often, and the comparison beyond the heads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/head_sort_posix.h"

namespace siebtidy::platform {
namespace {

bool ByValue(const HeadEntry& a, const HeadEntry& b) {
  return a.first != b.first ? a.first < b.first : a.rest < b.rest;
}

// Few distinct heads, so that runs of ties are common; both halves of the
// head matter, and the top bit of each is used.
std::vector<HeadEntry> RandomEntries(std::mt19937_64& random, std::size_t size) {
  std::uniform_int_distribution<int> pick(0, 3);
  const std::uint64_t firsts[] = {0, 1, 0x8000000000000000u, 0xFFFFFFFFFFFFFFFFu};
  const std::uint32_t nexts[] = {0, 7, 0x80000000u, 0xFFFFFFFFu};
  std::vector<HeadEntry> entries;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t first = pick(random) == 0 ? random() : firsts[pick(random)];
    entries.push_back(HeadEntry::Of(first, nexts[pick(random)], i));
  }
  std::shuffle(entries.begin(), entries.end(), random);
  return entries;
}

TEST(HeadSortTest, SortsAsAComparisonSortAtEverySize) {
  std::mt19937_64 random(105);
  for (std::size_t size = 0; size <= 300; ++size) {
    for (int round = 0; round < 5; ++round) {
      std::vector<HeadEntry> entries = RandomEntries(random, size);
      std::vector<HeadEntry> expected = entries;
      std::sort(expected.begin(), expected.end(), ByValue);
      std::vector<HeadEntry> scratch(size);
      const std::span<HeadEntry> sorted = SortHeadEntries(entries, scratch);
      ASSERT_EQ(sorted.size(), expected.size());
      for (std::size_t k = 0; k < size; ++k) {
        ASSERT_EQ(sorted[k].first, expected[k].first) << "size " << size << ", place " << k;
        ASSERT_EQ(sorted[k].rest, expected[k].rest) << "size " << size << ", place " << k;
      }
    }
  }
}

// Beyond the heads a made-up comparison that ties too: the order must be
// the stable sort's by (head, comparison), and without repeats that order
// less each entry equal to the one before it.
TEST(HeadSortTest, StableOrderComparesBeyondTiedHeads) {
  std::mt19937_64 random(106);
  for (std::size_t size : {0, 1, 2, 3, 5, 16, 17, 100, 257}) {
    const std::vector<HeadEntry> entries = RandomEntries(random, size);
    std::vector<int> beyond(size);
    std::uniform_int_distribution<int> value(0, 2);
    for (int& v : beyond) v = value(random);
    auto compare = [&beyond](std::size_t i, std::size_t j) { return beyond[i] - beyond[j]; };
    std::vector<std::size_t> head_of(size);
    for (const HeadEntry& entry : entries) head_of[entry.Index()] = &entry - entries.data();
    std::vector<std::size_t> expected(size);
    for (std::size_t i = 0; i < size; ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t i, std::size_t j) {
      const HeadEntry& a = entries[head_of[i]];
      const HeadEntry& b = entries[head_of[j]];
      if (!a.SameHead(b)) return ByValue(a, b);
      return compare(i, j) < 0;
    });
    EXPECT_EQ(OrderByHeads(entries, compare, Repeats::kKeep), expected) << "size " << size;
    std::vector<std::size_t> distinct;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const std::size_t i = expected[k];
      if (k > 0) {
        const std::size_t previous = expected[k - 1];
        if (entries[head_of[previous]].SameHead(entries[head_of[i]]) && compare(previous, i) == 0) continue;
      }
      distinct.push_back(i);
    }
    EXPECT_EQ(OrderByHeads(entries, compare, Repeats::kDrop), distinct) << "size " << size;
  }
}

}  // namespace
}  // namespace siebtidy::platform

// The branch-free sort of column heads must order exactly as a comparison
// sort does: every size up to a few hundred (all run and merge shapes, odd
// and even), heads that tie often, and ties settled by deeper heads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/column_keys_posix.h"
#include "platform/head_sort_posix.h"
#include "platform/key_sort_posix.h"

namespace sqlglean::platform {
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

// Keys with long common beginnings (runs of ties many heads deep, longer
// and shorter than a run compared at once), keys that end inside a head,
// and repeats: the order must be the stable sort's by key, and without
// repeats that order less each key equal to the one before it.
TEST(HeadSortTest, DeepTiesOrderAsAStableSortOfTheKeys) {
  std::mt19937_64 random(106);
  std::uniform_int_distribution<int> letter('a', 'c');
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                           std::size_t{16}, std::size_t{17}, std::size_t{40}, std::size_t{100},
                           std::size_t{257}, kScratchApart + 3}) {
    for (int round = 0; round < 20; ++round) {
      // A few long stems; each key a stem, a short random ending, and the
      // 0x00 every key ends with (so none is a prefix of another).
      std::vector<std::string> stems;
      for (int k = 0; k < 3; ++k) stems.push_back(std::string(length(random), static_cast<char>(letter(random))));
      std::vector<std::string> texts;
      for (std::size_t i = 0; i < size; ++i) {
        if (!texts.empty() && percent(random) < 15) {
          texts.push_back(texts[random() % texts.size()]);  // a repeat
          continue;
        }
        std::string key = stems[random() % stems.size()];
        for (std::size_t n = random() % 4; n > 0; --n) key += static_cast<char>(letter(random));
        key += '\0';
        texts.push_back(key);
      }
      ColumnKeys keys;
      for (const std::string& key : texts) {
        keys.bytes += key;
        keys.ends.push_back(keys.bytes.size());
      }
      std::vector<std::size_t> expected(size);
      for (std::size_t i = 0; i < size; ++i) expected[i] = i;
      std::stable_sort(expected.begin(), expected.end(),
                       [&texts](std::size_t i, std::size_t j) { return texts[i] < texts[j]; });
      ASSERT_EQ(StableOrderOfKeys(keys, Repeats::kKeep), expected) << "size " << size;
      std::vector<std::size_t> distinct;
      for (std::size_t k = 0; k < expected.size(); ++k) {
        if (k > 0 && texts[expected[k - 1]] == texts[expected[k]]) continue;
        distinct.push_back(expected[k]);
      }
      ASSERT_EQ(StableOrderOfKeys(keys, Repeats::kDrop), distinct) << "size " << size;
    }
  }
}

}  // namespace
}  // namespace sqlglean::platform

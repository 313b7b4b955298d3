// Blocks given back after formatting are read into again, but only as many
// and as large as the reader's bound allows; the rest are freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/spare_blocks.h"

namespace sqlglean::io {
namespace {

TextBlock WithRoom(std::size_t capacity, std::size_t size) {
  TextBlock block;
  block.reserve(capacity);
  block.resize(size, 'x');
  return block;
}

TEST(SpareBlocksTest, KeepsAsManyAndAsLargeAsAllowed) {
  struct Row {
    std::vector<std::size_t> given;     // the capacities given back, in turn
    std::vector<std::size_t> taken;     // the capacities taken out, last kept first
  };
  // At most two blocks of at most 100 bytes' room are kept.
  const Row rows[] = {
      {{}, {0}},
      {{50}, {50, 0}},
      {{100, 60}, {60, 100, 0}},
      {{101}, {0}},                // a long statement's block is freed
      {{10, 20, 30}, {20, 10, 0}},  // the third finds no room
      {{0}, {0}},                   // nothing to keep
  };
  for (const Row& row : rows) {
    SpareBlocks spares(2, 100);
    for (std::size_t capacity : row.given) {
      TextBlock block = WithRoom(capacity, capacity / 2);
      spares.Put(std::move(block));
      EXPECT_EQ(block.capacity(), 0u);  // taken or freed: the giver holds nothing
    }
    std::vector<std::size_t> taken;
    for (std::size_t k = 0; k < row.taken.size(); ++k) {
      const TextBlock block = spares.Take();
      EXPECT_TRUE(block.empty());  // its old text is gone
      taken.push_back(block.capacity());
    }
    EXPECT_EQ(taken, row.taken);
  }
}

TEST(SpareBlocksTest, GivenAndTakenFromSeveralThreads) {
  // Workers give blocks back while the reader takes them: none is lost
  // twice or handed out twice (the sanitizer builds see the races).
  SpareBlocks spares(8, 1 << 10);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&spares] {
      for (int k = 0; k < 500; ++k) spares.Put(WithRoom(512, 10));
    });
  }
  std::size_t taken = 0;
  for (int k = 0; k < 2000; ++k) taken += spares.Take().capacity() == 512 ? 1 : 0;
  for (std::thread& worker : workers) worker.join();
  while (spares.Take().capacity() == 512) ++taken;
  EXPECT_LE(taken, 2000u);
  EXPECT_GT(taken, 0u);
}

// A block keeps its text however it grows: by room asked for, by a size
// past its room, by text added, from a small block on the heap to a large
// mapped one; copies, moves and swaps carry text and room along.
TEST(TextBlockTest, KeepsItsTextAsItGrows) {
  std::string expected;
  TextBlock block;
  EXPECT_TRUE(block.empty());
  for (std::size_t step = 1, k = 0; expected.size() < (std::size_t{3} << 20); step *= 3, ++k) {
    const std::string more(step, static_cast<char>('a' + k));
    switch (k % 3) {
      case 0:
        block.append(more.data(), more.size());
        break;
      case 1:
        block.reserve(block.size() + more.size() + step);
        [[fallthrough]];
      default: {
        const std::size_t at = block.size();
        block.resize(at + more.size());
        std::copy(more.begin(), more.end(), block.data() + at);
      }
    }
    expected += more;
    ASSERT_EQ(std::string_view(View(block)), expected) << "step " << step;
    ASSERT_GE(block.capacity(), block.size());
  }
  TextBlock copy = block;
  EXPECT_EQ(View(copy), View(block));
  TextBlock moved = std::move(copy);
  EXPECT_EQ(copy.capacity(), 0u);
  EXPECT_EQ(View(moved), expected);
  TextBlock other(expected.data(), expected.data() + 5);
  other.swap(moved);
  EXPECT_EQ(View(other), expected);
  EXPECT_EQ(View(moved), expected.substr(0, 5));
  moved.resize(8, '!');
  EXPECT_EQ(View(moved), expected.substr(0, 5) + "!!!");
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_GE(moved.capacity(), 8u);
}

}  // namespace
}  // namespace sqlglean::io

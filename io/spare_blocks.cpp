#include "io/spare_blocks.h"

#include <new>
#include <utility>

namespace sqlglean::io {

SpareBlocks::SpareBlocks(std::size_t most, std::size_t largest) : largest_(largest) {
  try {
    blocks_.reserve(most);
  } catch (const std::bad_alloc&) {
    // No room to keep blocks in: each is freed, as if there were no spares.
  }
}

void SpareBlocks::Put(TextBlock&& block) {
  TextBlock freed;  // freed after the lock is let go
  std::lock_guard<std::mutex> lock(mutex_);
  if (block.capacity() == 0 || block.capacity() > largest_ || blocks_.size() == blocks_.capacity()) {
    freed.swap(block);
    return;
  }
  block.clear();
  blocks_.push_back(std::move(block));
}

TextBlock SpareBlocks::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (blocks_.empty()) return TextBlock();
  TextBlock block = std::move(blocks_.back());
  blocks_.pop_back();
  return block;
}

}  // namespace sqlglean::io

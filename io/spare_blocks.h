#ifndef SQLGLEAN_IO_SPARE_BLOCKS_H_
#define SQLGLEAN_IO_SPARE_BLOCKS_H_

#include <cstddef>
#include <mutex>
#include <vector>

#include "io/text_block.h"

namespace sqlglean::io {

// Blocks whose text has been formatted, kept for the reader to read into
// again: their pages stay in memory, so reading into them costs no page
// faults and no allocation. Workers give blocks back while the reader takes
// them, so both sides lock.
//
// Put never allocates (the room for the blocks kept is reserved up front),
// so a worker can give a block back however short memory is; a block that
// cannot be kept is freed.
class SpareBlocks {
 public:
  // Keeps at most `most` blocks, none with room for more than `largest`
  // bytes: a long statement's block is freed at once, not kept resident.
  SpareBlocks(std::size_t most, std::size_t largest);

  void Put(TextBlock&& block);
  // A kept block, emptied; an empty block without memory when none is kept.
  TextBlock Take();

 private:
  std::mutex mutex_;
  std::vector<TextBlock> blocks_;
  std::size_t largest_;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_SPARE_BLOCKS_H_

#ifndef SQLGLEAN_IO_TEXT_BLOCK_H_
#define SQLGLEAN_IO_TEXT_BLOCK_H_

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace sqlglean::io {

// Text is read, cut and worked on in blocks of about this size, by every
// command: a block and its result stay on the heap, below the allocator's
// mapping threshold (main.cpp sets it from kMappedBlockBytes), so that a
// run costs no page faults; the pool's window of them keeps every thread
// busy.
inline constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
// A block this large or larger belongs to one very long statement: mapped,
// it holds only the pages written, and they go back when it is freed.
inline constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;
static_assert(2 * kBlockBytes < kMappedBlockBytes, "a block and its result stay on the heap");

// Leaves the elements a vector grows by uninitialised: room about to be
// read into is never cleared first, and pages nobody writes to are never
// touched.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}  // NOLINT: as std::allocator

  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// Text as the reader reads it and the workers format it: resize() makes room
// without writing to it.
using TextBlock = std::vector<char, UninitialisedAllocator<char>>;

inline std::string_view View(const TextBlock& block) { return {block.data(), block.size()}; }

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_TEXT_BLOCK_H_

#ifndef SQLGLEAN_IO_TEXT_BLOCK_H_
#define SQLGLEAN_IO_TEXT_BLOCK_H_

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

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

// Text as the reader reads it and the workers format it. Room it is given
// (resize, reserve) is not cleared: text is read straight into it, and pages
// nobody writes to are never touched. It grows with realloc, which moves a
// mapped block's pages rather than copying them: a very long statement is
// held once while it grows, not twice. Throws std::bad_alloc when memory
// runs out, the block unchanged.
class TextBlock {
 public:
  TextBlock() noexcept = default;
  TextBlock(const char* first, const char* last) { append(first, static_cast<std::size_t>(last - first)); }
  TextBlock(const TextBlock& other) : TextBlock(other.begin(), other.end()) {}
  TextBlock(TextBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  TextBlock& operator=(TextBlock other) noexcept {
    swap(other);
    return *this;
  }
  ~TextBlock() { std::free(data_); }

  char* data() noexcept { return data_; }
  const char* data() const noexcept { return data_; }
  char* begin() noexcept { return data_; }
  char* end() noexcept { return data_ + size_; }
  const char* begin() const noexcept { return data_; }
  const char* end() const noexcept { return data_ + size_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }

  // Room for `capacity` bytes in all.
  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    void* const grown = std::realloc(data_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }
  // Bytes past the old size are left as they are, not cleared.
  void resize(std::size_t size) {
    if (size > capacity_) reserve(std::max(size, 2 * capacity_));
    size_ = size;
  }
  void resize(std::size_t size, char fill) {
    const std::size_t old_size = size_;
    resize(size);
    if (size > old_size) std::memset(data_ + old_size, fill, size - old_size);
  }
  void clear() noexcept { size_ = 0; }
  void append(const char* bytes, std::size_t count) {
    const std::size_t old_size = size_;
    resize(old_size + count);
    if (count > 0) std::memcpy(data_ + old_size, bytes, count);
  }
  void swap(TextBlock& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

inline std::string_view View(const TextBlock& block) { return {block.data(), block.size()}; }

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_TEXT_BLOCK_H_

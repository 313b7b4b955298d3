// The fuzz input as a regular file that the command line reads in parts:
// reads at any offset, a thousand bytes at most a call.
#ifndef SQLGLEAN_FUZZ_MEMORY_FILE_H_
#define SQLGLEAN_FUZZ_MEMORY_FILE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "io/byte_source.h"

namespace sqlglean::fuzz {

class MemoryFile final : public sqlglean::io::ByteSource {
 public:
  explicit MemoryFile(std::string_view text) : text_(text) {}
  sqlglean::io::ReadResult Read(char* into, std::size_t capacity, sqlglean::io::Wait) override {
    const sqlglean::io::ReadResult got = ReadAt(into, capacity, offset_);
    offset_ += got.size;
    return got;
  }
  bool streamed() const override { return false; }
  bool SeekTo(std::size_t offset) override {
    offset_ = offset;
    return true;
  }
  std::optional<std::uint64_t> Size() const override { return text_.size(); }
  sqlglean::io::ReadResult ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const override {
    if (offset >= text_.size()) return {sqlglean::io::ReadResult::kEnd};
    const std::size_t size = std::min<std::size_t>({capacity, text_.size() - offset, 1000});
    std::memcpy(into, text_.data() + offset, size);
    return {sqlglean::io::ReadResult::kData, size};
  }

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
};

}  // namespace sqlglean::fuzz

#endif  // SQLGLEAN_FUZZ_MEMORY_FILE_H_

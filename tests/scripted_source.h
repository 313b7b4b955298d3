// A byte source for the input tests: bytes that arrive in the pieces a test
// chooses, with pauses between them, from a pipe or from a regular file.
#ifndef SQLGLEAN_TESTS_SCRIPTED_SOURCE_H_
#define SQLGLEAN_TESTS_SCRIPTED_SOURCE_H_

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/byte_source.h"

namespace sqlglean::io {

class ScriptedSource final : public ByteSource {
 public:
  // A piece of kPause stands for a silence longer than the pause time (and
  // so longer than a brief wait).
  static constexpr const char* kPause = "\x01pause\x01";

  ScriptedSource(std::vector<std::string> pieces, bool streamed)
      : pieces_(std::move(pieces)), streamed_(streamed) {
    for (const std::string& piece : pieces_) {
      if (piece != kPause) text_ += piece;
    }
  }

  // `text` cut into pieces of `size` bytes, with a pause after each when
  // `pauses` is set.
  static std::vector<std::string> Pieces(const std::string& text, std::size_t size, bool pauses) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += size) {
      pieces.push_back(text.substr(at, size));
      if (pauses) pieces.emplace_back(kPause);
    }
    return pieces;
  }

  ReadResult Read(char* into, std::size_t capacity, Wait wait) override {
    while (next_ < pieces_.size() && pieces_[next_] == kPause) {
      if (wait == Wait::kNone || wait == Wait::kBrief) return {ReadResult::kNothingYet};
      ++next_;  // the silence outlasts the pause time
      if (wait == Wait::kPause) return {ReadResult::kNothingYet};
    }
    if (next_ == pieces_.size()) return {ReadResult::kEnd};
    const std::string& piece = pieces_[next_];
    const std::size_t size = std::min(capacity, piece.size() - offset_);
    std::memcpy(into, piece.data() + offset_, size);
    offset_ += size;
    if (offset_ == piece.size()) {
      ++next_;
      offset_ = 0;
    }
    return {ReadResult::kData, size};
  }

  bool streamed() const override { return streamed_; }

  // Not streamed, it is a regular file: read at any offset too.
  std::optional<std::uint64_t> Size() const override {
    if (streamed_) return std::nullopt;
    return claimed_size_ ? *claimed_size_ : text_.size();
  }
  ReadResult ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const override {
    if (streamed_) return ByteSource::ReadAt(into, capacity, offset);
    if (offset >= fail_at_ && offset < text_.size()) return {ReadResult::kFailed, 0, EIO};
    if (offset >= text_.size()) return {ReadResult::kEnd};
    // Fewer bytes than asked, as a read may give; none from the failing place on.
    const std::size_t size = std::min({capacity, text_.size() - static_cast<std::size_t>(offset), std::size_t{4096},
                                       static_cast<std::size_t>(std::min<std::uint64_t>(fail_at_, text_.size()) - offset)});
    std::memcpy(into, text_.data() + offset, size);
    bytes_read_at_ += size;
    return {ReadResult::kData, size};
  }
  // The bytes ReadAt has given, on any thread: reading in parts must read
  // each byte a few times, not once a part.
  std::uint64_t bytes_read_at() const { return bytes_read_at_; }
  // The size a file tells may be wrong: those of /proc tell 0.
  void ClaimSize(std::uint64_t size) { claimed_size_ = size; }
  // Reading at any offset gives the bytes before `offset`, and fails (EIO)
  // there: a bad place on the disk.
  void FailReadsReaching(std::uint64_t offset) { fail_at_ = offset; }

  bool SeekTo(std::size_t offset) override {
    if (streamed_) return false;
    next_ = 0;
    offset_ = 0;
    for (; next_ < pieces_.size(); ++next_) {
      if (pieces_[next_] == kPause) continue;
      if (offset < pieces_[next_].size()) break;
      offset -= pieces_[next_].size();
    }
    offset_ = offset;
    return true;
  }

 private:
  std::vector<std::string> pieces_;
  std::string text_;  // the pieces end to end
  bool streamed_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
  std::uint64_t fail_at_ = UINT64_MAX;
  mutable std::atomic<std::uint64_t> bytes_read_at_{0};
  std::optional<std::uint64_t> claimed_size_;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_TESTS_SCRIPTED_SOURCE_H_

// An input's bytes with any compression taken off: gzip, bzip2, xz and zstd,
// told by the first bytes (never by the name), read through as the text
// they hold; anything else passes as it is. Streams one after another
// (gzip members, bzip2 and xz streams, zstd frames) read on as one text.
#ifndef SQLGLEAN_IO_DECODING_SOURCE_H_
#define SQLGLEAN_IO_DECODING_SOURCE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "io/byte_source.h"
#include "io/decoder.h"

namespace sqlglean::io {

// Compressed text cannot be read at an offset, so it tells no Size() and is
// read from the start to its end: by the caller's thread, a bounded buffer of
// compressed bytes at a time. It is streamed where the raw bytes are (a pipe).
// Damaged, cut-off or trailing data fails the read (kFailed, with
// kSourceFailure: FailureText tells what is wrong and how far it was read);
// the text decoded before was handed out.
class DecodingSource final : public ByteSource {
 public:
  // `raw` outlives this source, and `shelf` (may be null), which its
  // decoder comes from and goes back to, kept for the next input.
  explicit DecodingSource(ByteSource& raw, DecoderShelf* shelf = nullptr) : raw_(raw), shelf_(shelf) {}
  ~DecodingSource() override;
  DecodingSource(const DecodingSource&) = delete;
  DecodingSource& operator=(const DecodingSource&) = delete;

  ReadResult Read(char* into, std::size_t capacity, Wait wait) override;
  bool streamed() const override { return raw_.streamed(); }
  // Compressed text is decoded again from the start up to `offset`.
  bool SeekTo(std::size_t offset) override;
  // Only for bytes that are not compressed (and once the first are read).
  std::optional<std::uint64_t> Size() const override;
  ReadResult ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const override;
  std::string FailureText(int error) const override;

  // What the first bytes showed: kNone for plain bytes, or before the first read.
  Compression compression() const { return compression_; }
  // The compressed bytes the decoder has taken so far (any thread).
  std::uint64_t compressed_bytes_read() const { return consumed_.load(std::memory_order_relaxed); }

 private:
  enum class Phase { kSniff, kPlain, kInStream, kBetween, kDone, kFailed };

  // Reads raw bytes after those held, up to the buffer's end.
  ReadResult Fill(Wait wait);
  ReadResult Sniff(Wait wait);
  ReadResult ReadPlain(char* into, std::size_t capacity, Wait wait);
  ReadResult Decode(char* into, std::size_t capacity, Wait wait);
  // After a stream: another one of the same kind, the end, or trailing bytes.
  ReadResult LookPastStream(Wait wait);
  ReadResult Fail(std::string what);
  std::size_t held() const { return in_end_ - in_begin_; }
  void Consume(std::size_t size);

  ByteSource& raw_;
  DecoderShelf* shelf_;
  Phase phase_ = Phase::kSniff;
  Compression compression_ = Compression::kNone;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<char[]> in_;  // raw bytes read, from in_begin_ to in_end_ not yet taken
  std::size_t in_begin_ = 0;
  std::size_t in_end_ = 0;
  bool raw_ended_ = false;
  std::atomic<std::uint64_t> consumed_{0};
  std::uint64_t raw_read_ = 0;  // raw bytes read, taken or not
  std::string failure_;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_DECODING_SOURCE_H_

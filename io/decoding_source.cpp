/*
 * Hands out a raw ByteSource's bytes with gzip, bzip2, xz or zstd compression taken off, by a
 * phase machine that Read drives. Sniff fills a fixed 128 KiB buffer until DetectCompression
 * decides. Plain bytes are then passed straight through, while compressed ones go to a decoder in
 * Decode. After each stream ends, LookPastStream restarts the decoder on a following stream, ends,
 * or fails on trailing bytes. Fill and Consume keep the window of unread raw bytes (in_begin_ to
 * in_end_), and a failure stays: every later Read returns kFailed.
 */
#include "io/decoding_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace sqlglean::io {
namespace {

// Compressed bytes read at a time: what the libraries suggest for streaming.
constexpr std::size_t kInBytes = std::size_t{128} << 10;

}  // namespace

// The decoder goes back to the shelf for the next input unless this source failed.
DecodingSource::~DecodingSource() {
  if (shelf_ != nullptr && phase_ != Phase::kFailed) shelf_->Put(compression_, std::move(decoder_));
}

// Records the text that FailureText gives for kSourceFailure and makes the failure sticky through
// the phase.
ReadResult DecodingSource::Fail(std::string what) {
  failure_ = std::move(what);
  phase_ = Phase::kFailed;
  return {ReadResult::kFailed, 0, kSourceFailure};
}

std::string DecodingSource::FailureText(int error) const {
  return error == kSourceFailure ? failure_ : ByteSource::FailureText(error);
}

void DecodingSource::Consume(std::size_t size) {
  in_begin_ += size;
  consumed_.fetch_add(size, std::memory_order_relaxed);
}

ReadResult DecodingSource::Fill(Wait wait) {
  // Once everything held is taken, the buffer restarts at 0, so the read gets the whole 128 KiB.
  if (in_begin_ == in_end_) {
    in_begin_ = in_end_ = 0;
  } else if (in_end_ == kInBytes) {
    // Only a buffer filled to its end is compacted. For example, with in_begin_ 100000 and in_end_
    // 131072, the 31072 untaken bytes move to 0 and 100000 bytes of room open.
    std::memmove(in_.get(), in_.get() + in_begin_, held());
    in_end_ -= in_begin_;
    in_begin_ = 0;
  }
  const ReadResult got = raw_.Read(in_.get() + in_end_, kInBytes - in_end_, wait);
  if (got.status == ReadResult::kData) {
    in_end_ += got.size;
    raw_read_ += got.size;
  }
  // A kEnd is remembered so that detection, the decoder and LookPastStream can treat short data as
  // final.
  if (got.status == ReadResult::kEnd) raw_ended_ = true;
  return got;
}

ReadResult DecodingSource::Sniff(Wait wait) {
  if (!in_) {
    in_.reset(new (std::nothrow) char[kInBytes]);
    if (!in_) return Fail("out of memory");
  }
  std::optional<Compression> found;
  // Detection gets raw_ended_ so it can decide on input shorter than it would want. No answer
  // means more bytes are needed, and a kEnd from Fill leads to one more try with the flag set.
  while (!(found = DetectCompression(std::string_view(in_.get() + in_begin_, held()), raw_ended_))) {
    const ReadResult got = Fill(wait);
    if (got.status == ReadResult::kNothingYet || got.status == ReadResult::kFailed) return got;
  }
  compression_ = *found;
  if (compression_ == Compression::kNone) {
    phase_ = Phase::kPlain;
    return {ReadResult::kData, 0};
  }
  std::string error;
  // A shelved decoder is reused when a shelf is given.
  decoder_ = shelf_ != nullptr ? shelf_->Take(compression_, error) : MakeDecoder(compression_, error);
  if (!decoder_) return Fail(std::string(CompressionName(compression_)) + " data cannot be read: " + error);
  phase_ = Phase::kInStream;
  return {ReadResult::kData, 0};
}

ReadResult DecodingSource::Read(char* into, std::size_t capacity, Wait wait) {
  // A step that yields kData of size 0 (form found, stream begun or ended) moves straight on to
  // the next phase, so the caller never sees empty data.
  while (true) {
    ReadResult got;
    switch (phase_) {
      case Phase::kSniff:
        got = Sniff(wait);
        break;
      case Phase::kPlain:
        return ReadPlain(into, capacity, wait);
      case Phase::kInStream:
        got = Decode(into, capacity, wait);
        break;
      case Phase::kBetween:
        got = LookPastStream(wait);
        break;
      case Phase::kDone:
        return {ReadResult::kEnd};
      case Phase::kFailed:
        return {ReadResult::kFailed, 0, kSourceFailure};
    }
    // No bytes yet, but a step taken (the form found, a stream begun or ended).
    if (got.status != ReadResult::kData || got.size > 0) return got;
  }
}

ReadResult DecodingSource::ReadPlain(char* into, std::size_t capacity, Wait wait) {
  // Bytes held from sniffing are handed out before the raw source is read again.
  if (held() > 0) {
    const std::size_t size = std::min(capacity, held());
    std::memcpy(into, in_.get() + in_begin_, size);
    Consume(size);
    return {ReadResult::kData, size};
  }
  if (raw_ended_) return {ReadResult::kEnd};
  return raw_.Read(into, capacity, wait);
}

ReadResult DecodingSource::Decode(char* into, std::size_t capacity, Wait wait) {
  const std::string name = CompressionName(compression_);
  while (true) {
    // The decoder is asked first even with no bytes held: it may still hold
    // text from what it took before.
    const Decoder::Step step = decoder_->Decode(in_.get() + in_begin_, held(), into, capacity, raw_ended_);
    Consume(step.consumed);
    if (step.failed) {
      // A decoder may have taken more than it tells: the fault lies in the bytes read so far.
      const ReadResult failed = Fail(name + " data is corrupt (" + step.error + "), within its first " +
                                     std::to_string(raw_read_) + " bytes");
      // The text decoded before the fault is handed out first.
      if (step.produced > 0) return {ReadResult::kData, step.produced};
      return failed;
    }
    // Even with no text produced, the end of a stream is passed up so that Read moves on to
    // LookPastStream.
    if (step.stream_end) phase_ = Phase::kBetween;
    if (step.produced > 0 || step.stream_end) return {ReadResult::kData, step.produced};
    // Input was taken but nothing came out yet, so the decoder is asked again before reading more.
    if (step.consumed > 0) continue;
    if (raw_ended_) {
      return Fail(name + " data ends early (unexpected end of data), after " +
                  std::to_string(compressed_bytes_read()) + " of its bytes");
    }
    // A full buffer the decoder takes none of cannot be helped by reading more.
    if (held() == kInBytes) return Fail(name + " data is corrupt (the decoder takes no more of it)");
    const ReadResult got = Fill(wait);
    if (got.status == ReadResult::kNothingYet || got.status == ReadResult::kFailed) return got;
  }
}

ReadResult DecodingSource::LookPastStream(Wait wait) {
  while (true) {
    // xz streams may be followed by zero bytes (stream padding).
    if (compression_ == Compression::kXz) {
      while (held() > 0 && in_[in_begin_] == '\0') Consume(1);
    }
    if (held() == 0 && raw_ended_) {
      phase_ = Phase::kDone;
      return {ReadResult::kEnd};
    }
    // StartsStream may answer "not yet", which leads to a Fill and another look.
    const std::optional<bool> starts =
        StartsStream(compression_, std::string_view(in_.get() + in_begin_, held()), raw_ended_);
    if (starts == true) {
      std::string error;
      const std::string name = CompressionName(compression_);
      if (!decoder_->Restart(error)) return Fail(name + " data cannot be read on: " + error);
      phase_ = Phase::kInStream;
      return {ReadResult::kData, 0};
    }
    if (starts == false) {
      const std::string name = CompressionName(compression_);
      return Fail(name + " data ends at byte " + std::to_string(compressed_bytes_read()) +
                  ", and what follows is not " + name + " data");
    }
    const ReadResult got = Fill(wait);
    if (got.status == ReadResult::kNothingYet || got.status == ReadResult::kFailed) return got;
  }
}

bool DecodingSource::SeekTo(std::size_t offset) {
  // Plain bytes, or an input not yet sniffed being sought to 0, are sought in the raw source
  // directly.
  if (phase_ == Phase::kPlain || (phase_ == Phase::kSniff && offset == 0)) {
    if (!raw_.SeekTo(offset)) return false;
    in_begin_ = in_end_ = 0;
    raw_ended_ = false;
    return true;
  }
  if (compression_ == Compression::kNone || !raw_.SeekTo(0)) return false;
  // Compressed text is decoded again from its start, and what comes before
  // `offset` dropped.
  in_begin_ = in_end_ = 0;
  raw_ended_ = false;
  consumed_ = 0;
  raw_read_ = 0;
  std::string error;
  if (!decoder_->Restart(error)) return false;
  phase_ = Phase::kInStream;
  char scratch[4096];
  // The decoded text before `offset` is read into scratch and dropped, 4096 bytes at a time. An
  // end before `offset` is reached fails the seek.
  while (offset > 0) {
    const ReadResult got = Read(scratch, std::min(offset, sizeof scratch), Wait::kForever);
    if (got.status != ReadResult::kData) return false;
    offset -= got.size;
  }
  return true;
}

std::optional<std::uint64_t> DecodingSource::Size() const {
  // Decoded text has no known size or offsets, so only plain bytes pass these to the raw source.
  if (phase_ != Phase::kPlain) return std::nullopt;
  return raw_.Size();
}

ReadResult DecodingSource::ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const {
  if (phase_ != Phase::kPlain) return ByteSource::ReadAt(into, capacity, offset);
  return raw_.ReadAt(into, capacity, offset);
}

}  // namespace sqlglean::io

/*
 * Tells gzip, bzip2, xz and zstd input apart by their first bytes, and wraps each library's
 * streaming decoder behind Decoder. DetectCompression tests all four magics and waits for more
 * bytes while any of them is undecided; StartsStream asks the same of the bytes after a finished
 * stream. MakeDecoder builds and starts a decoder through Started. Each Decode call feeds one
 * buffer and reports the bytes consumed and produced, and Restart readies the decoder for the next
 * stream. DecoderShelf keeps one decoder of each kind, so a later input restarts it instead of
 * building a new one.
 */
#include "io/decoder.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace sqlglean::io {
namespace {

// Each magic is a string_view with an explicit length, so a zero byte inside it, as in kXzMagic,
// is compared instead of ending the text.
constexpr std::string_view kGzipMagic("\x1F\x8B", 2);
constexpr std::string_view kXzMagic("\xFD\x37\x7A\x58\x5A\x00", 6);
constexpr std::string_view kZstdMagic("\x28\xB5\x2F\xFD", 4);
constexpr std::string_view kBzip2Magic("BZh", 3);
// After "BZh" and the block size digit: a block's magic, or the end of an
// empty stream's.
constexpr std::string_view kBzip2BlockMagic("\x31\x41\x59\x26\x53\x59", 6);
constexpr std::string_view kBzip2EndMagic("\x17\x72\x45\x38\x50\x90", 6);
constexpr std::size_t kBzip2HeadSize = 4;  // "BZh" and the digit

// Whether `head` starts with `magic`: nothing yet while it is a shorter part
// of it and more may come.
std::optional<bool> Matches(std::string_view head, std::string_view magic, bool at_end) {
  // Compares only the bytes both texts have. Example: a one-byte head equal to the magic's first
  // byte gives nothing while more may come, and false at the end. A head that differs anywhere in
  // those bytes gives false at once.
  const std::size_t size = std::min(head.size(), magic.size());
  if (head.substr(0, size) != magic.substr(0, size)) return false;
  if (size == magic.size()) return true;
  if (at_end) return false;
  return std::nullopt;
}

std::optional<bool> MatchesBzip2(std::string_view head, bool at_end) {
  const std::optional<bool> start = Matches(head, kBzip2Magic, at_end);
  if (start != true) return start;
  // The fourth byte must be present before the digit can be checked.
  if (head.size() < kBzip2HeadSize) return at_end ? std::optional<bool>(false) : std::nullopt;
  if (head[3] < '1' || head[3] > '9') return false;
  const std::string_view rest = head.substr(kBzip2HeadSize);
  // Both tails are tried, because a stream with blocks and an empty stream differ right after the
  // digit.
  const std::optional<bool> block = Matches(rest, kBzip2BlockMagic, at_end);
  const std::optional<bool> end = Matches(rest, kBzip2EndMagic, at_end);
  if (block == true || end == true) return true;
  if (block == false && end == false) return false;
  return std::nullopt;
}

// A zstd skippable frame: 0x184D2A50 to 0x184D2A5F, little-endian.
std::optional<bool> MatchesZstdSkippable(std::string_view head, bool at_end) {
  if (head.empty()) return at_end ? std::optional<bool>(false) : std::nullopt;
  // Only the high half of the first byte is fixed, so its low half may be any of sixteen values;
  // the other three bytes must match exactly.
  if ((static_cast<unsigned char>(head[0]) & 0xF0) != 0x50) return false;
  return Matches(head.substr(1), std::string_view("\x2A\x4D\x18", 3), at_end);
}

// True wins even over an undecided side; false needs both sides to be false.
std::optional<bool> Either(std::optional<bool> a, std::optional<bool> b) {
  if (a == true || b == true) return true;
  if (a == false && b == false) return false;
  return std::nullopt;
}

// kNone never matches, so asking after it gives false rather than nothing.
std::optional<bool> MatchesStart(Compression compression, std::string_view head, bool at_end) {
  switch (compression) {
    case Compression::kGzip:
      return Matches(head, kGzipMagic, at_end);
    case Compression::kBzip2:
      return MatchesBzip2(head, at_end);
    case Compression::kXz:
      return Matches(head, kXzMagic, at_end);
    case Compression::kZstd:
      return Matches(head, kZstdMagic, at_end);
    case Compression::kNone:
      break;
  }
  return false;
}

// The library takes at most UINT_MAX bytes a call (zlib, libbz2).
unsigned int ClampToUint(std::size_t size) { return static_cast<unsigned int>(std::min<std::size_t>(size, UINT_MAX)); }

class GzipDecoder final : public Decoder {
 public:
  // Kept out of the constructor so a failure can fill `error`. started_ tells the destructor
  // whether inflateEnd is due, since Started frees a decoder whose Start failed.
  bool Start(std::string& error) {
    // 16 + the largest window: a gzip member, its header and its check.
    const int status = inflateInit2(&stream_, 16 + MAX_WBITS);
    if (status != Z_OK) {
      error = status == Z_MEM_ERROR ? "out of memory" : "zlib could not start";
      return false;
    }
    started_ = true;
    return true;
  }
  ~GzipDecoder() override {
    if (started_) inflateEnd(&stream_);
  }

  // zlib is not told that the input has ended; a member cut short simply never yields stream_end.
  Step Decode(const char* in, std::size_t in_size, char* out, std::size_t out_size, bool) override {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    // Sizes are clamped, so past UINT_MAX bytes `consumed` falls short of in_size, and the caller
    // passes the rest on the next call.
    stream_.avail_in = ClampToUint(in_size);
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = ClampToUint(out_size);
    const unsigned int had_in = stream_.avail_in;
    const unsigned int had_out = stream_.avail_out;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    Step step;
    step.consumed = had_in - stream_.avail_in;
    step.produced = had_out - stream_.avail_out;
    if (status == Z_STREAM_END) {
      step.stream_end = true;
    } else if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT ||
               status == Z_STREAM_ERROR) {
      step.failed = true;
      step.error = status == Z_MEM_ERROR   ? "out of memory"
                   : stream_.msg != nullptr ? stream_.msg
                                            : "corrupt data";
    }
    // Z_BUF_ERROR: no progress without more input or room, which is no fault.
    return step;
  }

  bool Restart(std::string& error) override {
    if (inflateReset(&stream_) == Z_OK) return true;
    error = "zlib could not start again";
    return false;
  }

 private:
  z_stream stream_{};
  bool started_ = false;
};

// libbz2 tells its codes by number only: these are the bzip2 tool's words.
const char* Bzip2Error(int status) {
  switch (status) {
    case BZ_DATA_ERROR:
      return "data integrity (CRC) error in data";
    case BZ_DATA_ERROR_MAGIC:
      return "bad magic number";
    case BZ_MEM_ERROR:
      return "out of memory";
    default:
      return "corrupt data";
  }
}

class Bzip2Decoder final : public Decoder {
 public:
  bool Start(std::string& error) {
    const int status = BZ2_bzDecompressInit(&stream_, 0, 0);
    if (status != BZ_OK) {
      error = Bzip2Error(status);
      return false;
    }
    started_ = true;
    return true;
  }
  ~Bzip2Decoder() override {
    if (started_) BZ2_bzDecompressEnd(&stream_);
  }

  Step Decode(const char* in, std::size_t in_size, char* out, std::size_t out_size, bool) override {
    stream_.next_in = const_cast<char*>(in);
    stream_.avail_in = ClampToUint(in_size);
    stream_.next_out = out;
    stream_.avail_out = ClampToUint(out_size);
    const unsigned int had_in = stream_.avail_in;
    const unsigned int had_out = stream_.avail_out;
    const int status = BZ2_bzDecompress(&stream_);
    Step step;
    step.consumed = had_in - stream_.avail_in;
    step.produced = had_out - stream_.avail_out;
    if (status == BZ_STREAM_END) {
      step.stream_end = true;
    } else if (status != BZ_OK) {
      step.failed = true;
      step.error = Bzip2Error(status);
    }
    return step;
  }

  // libbz2 has no reset: the next stream gets a new state.
  bool Restart(std::string& error) override {
    BZ2_bzDecompressEnd(&stream_);
    // started_ is false while Start runs, so if Start fails the destructor does not end the old
    // state a second time.
    started_ = false;
    stream_ = bz_stream{};
    return Start(error);
  }

 private:
  bz_stream stream_{};
  bool started_ = false;
};

// liblzma has no text for its codes: these are the xz tool's.
const char* XzError(lzma_ret status) {
  switch (status) {
    case LZMA_MEM_ERROR:
      return "out of memory";
    case LZMA_FORMAT_ERROR:
      return "file format not recognized";
    case LZMA_OPTIONS_ERROR:
      return "unsupported options";
    case LZMA_DATA_ERROR:
      return "corrupt data";
    case LZMA_BUF_ERROR:
      return "unexpected end of input";
    default:
      return "internal error";
  }
}

class XzDecoder final : public Decoder {
 public:
  bool Start(std::string& error) {
    // One stream at a time: what follows it is looked at by the caller, as
    // for the other forms. No memory limit beyond the stream's own needs.
    const lzma_ret status = lzma_stream_decoder(&stream_, UINT64_MAX, 0);
    if (status != LZMA_OK) {
      error = XzError(status);
      return false;
    }
    return true;
  }
  ~XzDecoder() override { lzma_end(&stream_); }

  Step Decode(const char* in, std::size_t in_size, char* out, std::size_t out_size, bool input_ended) override {
    stream_.next_in = reinterpret_cast<const std::uint8_t*>(in);
    // lzma_stream takes size_t counts, so unlike zlib and libbz2 no clamp is needed.
    stream_.avail_in = in_size;
    stream_.next_out = reinterpret_cast<std::uint8_t*>(out);
    stream_.avail_out = out_size;
    const lzma_ret status = lzma_code(&stream_, input_ended ? LZMA_FINISH : LZMA_RUN);
    Step step;
    step.consumed = in_size - stream_.avail_in;
    step.produced = out_size - stream_.avail_out;
    if (status == LZMA_STREAM_END) {
      step.stream_end = true;
    } else if (status == LZMA_BUF_ERROR) {
      // No progress: more input is needed, or (at the end) it was cut off,
      // which the caller tells as for the other forms.
    } else if (status != LZMA_OK) {
      step.failed = true;
      step.error = XzError(status);
    }
    return step;
  }

  bool Restart(std::string& error) override { return Start(error); }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public Decoder {
 public:
  bool Start(std::string& error) {
    context_ = ZSTD_createDCtx();
    if (context_ == nullptr) {
      error = "out of memory";
      return false;
    }
    return true;
  }
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

  Step Decode(const char* in, std::size_t in_size, char* out, std::size_t out_size, bool) override {
    ZSTD_inBuffer input{in, in_size, 0};
    ZSTD_outBuffer output{out, out_size, 0};
    // The result is an error code, 0 once a frame is complete and flushed, or otherwise a hint
    // that more input is wanted, which here is neither end nor failure.
    const std::size_t status = ZSTD_decompressStream(context_, &output, &input);
    Step step;
    step.consumed = input.pos;
    step.produced = output.pos;
    if (ZSTD_isError(status)) {
      step.failed = true;
      step.error = ZSTD_getErrorName(status);
    } else if (status == 0) {
      step.stream_end = true;  // a frame is complete and flushed
    }
    return step;
  }

  bool Restart(std::string& error) override {
    // Only the session is reset; the context and its memory stay for the next frames, which is
    // what makes keeping decoders on the shelf worth it.
    if (!ZSTD_isError(ZSTD_DCtx_reset(context_, ZSTD_reset_session_only))) return true;
    error = "zstd could not start again";
    return false;
  }

 private:
  ZSTD_DCtx* context_ = nullptr;
};

template <typename Kind>
std::unique_ptr<Decoder> Started(std::string& error) {
  // nothrow new makes a failed allocation come back through `error`, like the libraries' own
  // failures, instead of as an exception. A decoder whose Start fails is freed by the unique_ptr
  // on return.
  auto decoder = std::unique_ptr<Kind>(new (std::nothrow) Kind());
  if (decoder == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  if (!decoder->Start(error)) return nullptr;
  return decoder;
}

}  // namespace

const char* CompressionName(Compression compression) {
  switch (compression) {
    case Compression::kGzip:
      return "gzip";
    case Compression::kBzip2:
      return "bzip2";
    case Compression::kXz:
      return "xz";
    case Compression::kZstd:
      return "zstd";
    case Compression::kNone:
      break;
  }
  return "";
}

// Tries the four forms in turn and returns the first that matches. It gives nothing while any form
// still waits for bytes, and kNone only when all four say no. An empty head gives nothing until
// at_end, then kNone.
std::optional<Compression> DetectCompression(std::string_view head, bool at_end) {
  bool undecided = false;
  for (const Compression compression :
       {Compression::kGzip, Compression::kBzip2, Compression::kXz, Compression::kZstd}) {
    const std::optional<bool> match = MatchesStart(compression, head, at_end);
    if (match == true) return compression;
    if (!match) undecided = true;
  }
  if (undecided) return std::nullopt;
  return Compression::kNone;
}

std::optional<bool> StartsStream(Compression compression, std::string_view head, bool at_end) {
  const std::optional<bool> start = MatchesStart(compression, head, at_end);
  // Only zstd accepts a skippable frame here, after a finished stream; DetectCompression does not
  // accept one at the start of an input.
  if (compression == Compression::kZstd) return Either(start, MatchesZstdSkippable(head, at_end));
  return start;
}

std::unique_ptr<Decoder> MakeDecoder(Compression compression, std::string& error) {
  switch (compression) {
    case Compression::kGzip:
      return Started<GzipDecoder>(error);
    case Compression::kBzip2:
      return Started<Bzip2Decoder>(error);
    case Compression::kXz:
      return Started<XzDecoder>(error);
    case Compression::kZstd:
      return Started<ZstdDecoder>(error);
    case Compression::kNone:
      break;
  }
  error = "not compressed";
  return nullptr;
}

// The kept decoder is moved out under the lock, so no two threads hold it, and it is restarted
// outside the lock. If Restart fails, it is freed on return and a new one is made. The kNone slot
// stays empty because Put refuses kNone, so MakeDecoder then reports "not compressed".
std::unique_ptr<Decoder> DecoderShelf::Take(Compression compression, std::string& error) {
  std::unique_ptr<Decoder> kept;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    kept = std::move(kept_[static_cast<std::size_t>(compression)]);
  }
  if (kept && kept->Restart(error)) return kept;
  return MakeDecoder(compression, error);
}

void DecoderShelf::Put(Compression compression, std::unique_ptr<Decoder> decoder) {
  // A null decoder or kNone is dropped. Otherwise only the latest decoder of each kind is kept.
  if (compression == Compression::kNone || !decoder) return;
  std::unique_ptr<Decoder> replaced;  // freed with the lock let go
  const std::lock_guard<std::mutex> lock(mutex_);
  // `replaced` is declared before the lock, so it is destroyed after the lock is released: freeing
  // an old decoder and its window never holds up other threads.
  replaced = std::exchange(kept_[static_cast<std::size_t>(compression)], std::move(decoder));
}

}  // namespace sqlglean::io

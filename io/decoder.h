// The compressed forms a log may come in, told by their first bytes, and one
// decoder for each (zlib, libbz2, liblzma, libzstd) behind one small face.
#ifndef SQLGLEAN_IO_DECODER_H_
#define SQLGLEAN_IO_DECODER_H_

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sqlglean::io {

enum class Compression { kNone, kGzip, kBzip2, kXz, kZstd };

// "gzip", "bzip2", "xz", "zstd" ("" for kNone).
const char* CompressionName(Compression compression);

// The most first bytes DetectCompression looks at.
inline constexpr std::size_t kLongestMagic = 10;

// What the first bytes of an input show, never its name: nothing yet while
// `head` is too short to tell and more bytes may come (`at_end` false).
std::optional<Compression> DetectCompression(std::string_view head, bool at_end);

// Whether `head` (the bytes after the end of a stream of `compression`) may
// start another stream of it, the same test as above: nothing yet while too
// short to tell.
std::optional<bool> StartsStream(Compression compression, std::string_view head, bool at_end);

// Decodes one stream (a gzip member, a bzip2 or xz stream; zstd frames one
// after another) and is started again for the next.
class Decoder {
 public:
  struct Step {
    std::size_t consumed = 0;
    std::size_t produced = 0;
    bool stream_end = false;  // the stream is complete: what follows is looked at anew
    bool failed = false;      // `error` tells why, in the library's words where it has them
    std::string error;
  };
  virtual ~Decoder() = default;
  // Decodes from `in` into `out`. `input_ended`: no byte follows `in`.
  virtual Step Decode(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                      bool input_ended) = 0;
  // Ready for the next stream; false, with `error` set, where it cannot be.
  virtual bool Restart(std::string& error) = 0;
};

// A decoder for `compression` (not kNone); nothing, with `error` set, where
// the library cannot start one (out of memory).
std::unique_ptr<Decoder> MakeDecoder(Compression compression, std::string& error);

// Decoders kept from one input to the next, one of each kind. A library's
// state and its window (zstd's takes megabytes) are then made once in a
// run of many compressed files, not mapped anew, page by page, for each.
class DecoderShelf {
 public:
  // A kept decoder for `compression`, started again; else a new one
  // (MakeDecoder). Any thread.
  std::unique_ptr<Decoder> Take(Compression compression, std::string& error);
  // Keeps `decoder`, of `compression`, which ended well (no failed step):
  // one that failed is not trusted with the next input.
  void Put(Compression compression, std::unique_ptr<Decoder> decoder);

 private:
  std::mutex mutex_;
  std::array<std::unique_ptr<Decoder>, 5> kept_;  // by Compression
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_DECODER_H_

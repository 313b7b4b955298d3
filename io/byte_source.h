#ifndef SQLGLEAN_IO_BYTE_SOURCE_H_
#define SQLGLEAN_IO_BYTE_SOURCE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sqlglean::io {

// "-" names standard input wherever an input may be named; messages and the
// report call it "standard input".
inline constexpr std::string_view kStandardInputName = "standard input";
inline bool IsStandardInput(std::string_view path) { return path == "-"; }

// How long a read from a streamed input (a pipe or a terminal) may wait for
// bytes. Reads from a regular file never wait: the bytes are there.
enum class Wait {
  kNone,     // take what has arrived, if anything
  kBrief,    // wait a moment (kBriefWait): a writer between two writes
  kPause,    // wait up to the pause time
  kForever,  // wait until bytes arrive or the input ends
};

// A writer that is still writing sends its next bytes within this time.
inline constexpr std::chrono::milliseconds kBriefWait{20};
// How long a streamed input must stay silent before it counts as paused.
inline constexpr std::chrono::milliseconds kDefaultPauseTime{1000};

// ReadResult::error for a failure the source tells in its own words
// (ByteSource::FailureText), not an errno.
inline constexpr int kSourceFailure = -1;

struct ReadResult {
  enum Status {
    kData,       // `size` bytes were read
    kNothingYet, // a streamed input had nothing within the wait
    kEnd,        // the input has ended
    kFailed,     // a read failed; `error` is its errno, or kSourceFailure
  };
  Status status;
  std::size_t size = 0;
  int error = 0;
};

// Where an input's raw bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most `capacity` bytes into `into`.
  virtual ReadResult Read(char* into, std::size_t capacity, Wait wait) = 0;
  // True for pipes, terminals and sockets: bytes arrive over time, and the
  // reader should print what it has before it waits.
  virtual bool streamed() const = 0;
  // Starts again from byte `offset` of what it gave; false when the source
  // cannot seek.
  virtual bool SeekTo(std::size_t offset) = 0;

  // A regular file can also be read at any offset, by several threads at
  // once: its size from where reading began, as it was when opened. Nothing
  // for other sources.
  virtual std::optional<std::uint64_t> Size() const { return std::nullopt; }
  // Reads at most `capacity` bytes from byte `offset` of what Read gives
  // (the place reading began, not the current one); kEnd past the end.
  // Only where Size() tells a size.
  virtual ReadResult ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const;
  // What a failed read's `error` means: strerror's text for an errno.
  virtual std::string FailureText(int error) const;
};

// A file descriptor: a named file or standard input.
class FileSource final : public ByteSource {
 public:
  // Standard input for "-", else the named file. On failure the source is
  // not open() and error() holds the errno.
  explicit FileSource(const std::string& path,
                      std::chrono::milliseconds pause_time = kDefaultPauseTime);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool open() const { return fd_ >= 0; }
  int error() const { return error_; }

  ReadResult Read(char* into, std::size_t capacity, Wait wait) override;
  bool streamed() const override { return streamed_; }
  bool SeekTo(std::size_t offset) override;
  std::optional<std::uint64_t> Size() const override { return size_; }
  ReadResult ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const override;

 private:
  int fd_ = -1;
  bool owned_ = false;
  bool streamed_ = false;
  int error_ = 0;
  std::size_t start_ = 0;  // where reading began in the file
  std::optional<std::uint64_t> size_;  // a regular file's, from start_
  std::chrono::milliseconds pause_time_;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_BYTE_SOURCE_H_

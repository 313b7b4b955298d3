#ifndef SQLGLEAN_IO_OUTPUT_H_
#define SQLGLEAN_IO_OUTPUT_H_

#include <string>
#include <string_view>
#include <vector>

namespace sqlglean::io {

// Where results go: standard output, or a test's buffer.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // False when the bytes could not be written.
  virtual bool Write(std::string_view bytes) = 0;
  // Pushes what is buffered on to the reader; false when that failed.
  virtual bool Flush() = 0;
};

class StandardOutput final : public OutputSink {
 public:
  bool Write(std::string_view bytes) override;
  bool Flush() override;
};

// Appends what is written to a string the caller owns.
class StringOutput final : public OutputSink {
 public:
  explicit StringOutput(std::string& text) : text_(text) {}
  bool Write(std::string_view bytes) override {
    text_ += bytes;
    return true;
  }
  bool Flush() override { return true; }

 private:
  std::string& text_;
};

// Writes bytes to standard output; false when the write failed.
bool WriteOutput(std::string_view bytes);

// Pushes what is buffered to standard output; false when that failed.
bool FlushOutput();

// Writes the pieces to standard output in order, after what stdio holds,
// with as few calls as the system allows; false when writing failed.
bool WriteOutputPieces(const std::vector<std::string_view>& pieces);

// Whether standard output, or standard error, is a terminal.
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// What stands at a path, its last part not followed when it is a link.
enum class PathKind { kNothing, kFile, kLink, kStream, kFolder };  // kStream: a FIFO, a device, a socket
PathKind PathKindAt(const std::string& path);

// Why a file could not be written at `path`, known before writing: EISDIR
// for a directory, ENOTDIR or the error of its folder when that is no
// folder or is not there, EACCES when a new file cannot be made in it; 0
// when nothing is known against it.
int OutputPathProblem(const std::string& path);

// Up to `size` bytes from the start of the regular file at `path`; empty
// when there is none, or when it is anything else (a FIFO is never read).
std::string ReadFileStart(const std::string& path, std::size_t size);

// Writes `bytes` as the whole of the file at `path`. A regular file (or
// none) is written beside it in the same folder and renamed over it, so a
// reader never sees half of it and a failed write leaves the old file as it
// was; a FIFO or a device (/dev/stdout) is written to as a stream. 0 when
// written, else the error (errno) of what failed.
int ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_OUTPUT_H_

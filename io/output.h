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

// Why a file could not be written at `path`, known before writing: EISDIR
// for a directory, ENOTDIR or the error of its folder when that is no
// folder or is not there; 0 when nothing is known against it.
int OutputPathProblem(const std::string& path);

// Writes `bytes` as the whole of the file at `path`, created or replaced.
// 0 when written, else the error (errno) of what failed: opening, writing
// or closing.
int WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_OUTPUT_H_

#ifndef SQLGLEAN_IO_OUTPUT_H_
#define SQLGLEAN_IO_OUTPUT_H_

#include <string_view>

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

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_OUTPUT_H_

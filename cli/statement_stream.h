#ifndef SIEBTIDY_CLI_STATEMENT_STREAM_H_
#define SIEBTIDY_CLI_STATEMENT_STREAM_H_

#include <cstdio>
#include <string>

namespace siebtidy::cli {

// Reads a log excerpt block by block and hands out runs of whole statements:
// a run ends where a later line holding "statement with ID" begins, so no
// statement is ever split between two runs. Memory stays bounded by the
// block size plus the longest statement, not by the file.
class StatementStream {
 public:
  explicit StatementStream(std::FILE* file, std::size_t block_size = std::size_t{1} << 20)
      : file_(file), block_size_(block_size) {}

  // The next run of whole statements (possibly several). False at the end of
  // the input or on a read error (see Failed).
  bool Next(std::string& run);

  bool Failed() const { return failed_; }
  int Error() const { return error_; }  // errno of the failed read

 private:
  std::FILE* file_;
  std::size_t block_size_;
  std::string pending_;  // text read but not yet handed out
  std::size_t searched_ = 0;  // pending_ holds no header start before this
  bool at_end_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_STATEMENT_STREAM_H_

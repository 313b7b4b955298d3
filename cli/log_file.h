// A log file read on all cores: cut into blocks that each start at a
// statement's header record, each block read and its statements tidied and
// printed by a worker, the blocks joined in order on the calling thread.
#ifndef SQLGLEAN_CLI_LOG_FILE_H_
#define SQLGLEAN_CLI_LOG_FILE_H_

#include <cstdint>
#include <string>

#include "cli/log_options.h"
#include "cli/log_run.h"
#include "io/text_input.h"
#include "sqllog/log_reader.h"

namespace sqlglean::cli {

struct LogFileResult {
  bool failed = false;         // reading or converting failed: the input says why
  bool out_of_memory = false;  // reported already
  sqllog::LogCounts counts;
};

// Reads a file that is not a pipe or terminal to its end and hands its
// statements to `run`. With several workers and a file whose text is its
// bytes (no conversion), each worker reads its own parts of the file;
// otherwise one thread reads it in blocks for the workers. With
// `progress_size`, not 0, a bar on standard error shows how far it is.
LogFileResult ReadLogFile(io::TextInput& input, const std::string* file, const LogOptions& options, LogRun& run,
                          std::int64_t progress_size);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_LOG_FILE_H_

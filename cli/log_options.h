// The log command's options.
#ifndef SQLGLEAN_CLI_LOG_OPTIONS_H_
#define SQLGLEAN_CLI_LOG_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "logprint/log_encoding.h"

namespace sqlglean::cli {

// What standard output shows.
enum class Listing { kText, kJson, kSummary, kOther, kNone };

struct LogOptions {
  Listing listing = Listing::kText;
  std::size_t slowest = 0;  // 0: all
  bool inline_binds = false;
  bool lf = false;
  std::string html;  // the report's path, or empty
  std::string encoding = logprint::kDefaultLogEncoding;
  unsigned jobs = 0;  // 0: one fewer than cores
  std::vector<std::string> inputs;  // "-" for standard input

  unsigned workers() const;
};

// Reads the arguments after "log". Returns nothing to go on, else the exit
// status: done (--help) or wrong usage, reported on standard error (as
// TakeCommandLine does).
std::optional<int> ParseLogOptions(const std::vector<std::string>& args, LogOptions& options);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_LOG_OPTIONS_H_

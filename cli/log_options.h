// The log command's options.
#ifndef SQLGLEAN_CLI_LOG_OPTIONS_H_
#define SQLGLEAN_CLI_LOG_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "logprint/log_printer.h"

namespace sqlglean::cli {

using logprint::Listing;

struct LogOptions {
  logprint::PrintOptions print;  // its workers: those that read and tidy
  bool encoding_given = false;   // --encoding: no input's text is looked at for UTF-8
  std::string html;  // the report's path, or empty
  std::vector<std::string> inputs;  // "-" for standard input
  std::vector<std::string> baseline;  // the logs compared with (--baseline), if any
};

// Reads the arguments after "log". Returns nothing to go on, else the exit
// status: done (--help) or wrong usage, reported on standard error (as
// TakeCommandLine does).
std::optional<int> ParseLogOptions(const std::vector<std::string>& args, LogOptions& options);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_LOG_OPTIONS_H_

#ifndef SQLGLEAN_CLI_COMMAND_OPTIONS_H_
#define SQLGLEAN_CLI_COMMAND_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sqlglean::cli {

enum class Command { kFormat, kEpoch, kLog };

// "format", "epoch" or "log".
const char* CommandName(Command command);

// What the arguments after the command name ask for. The commands share one
// parser and so one rule: an option starts with '-' and a letter, or "--";
// an argument of '-' and a digit (-5, -2005-07-14) is a FILE or TEXT, and
// "--" ends the options.
struct CommandOptions {
  bool help = false;
  bool lf = false;       // format --lf
  unsigned jobs = 0;     // format --jobs; 0: one per core
  bool wide = false;     // epoch --wide
  bool pair = false;     // epoch --pair
  bool summary = false;       // log --summary
  bool json = false;          // log --json
  bool other = false;         // log --other
  bool inline_binds = false;  // log --inline-binds
  bool anonymize = false;     // log --anonymize
  std::size_t slowest = 0;    // log --slowest; 0: not given
  std::string html;           // log --html (never empty when given)
  std::string encoding;       // log --encoding
  std::string group;          // log --group
  std::vector<std::string> baseline;  // log --baseline, each time it is given
  std::optional<std::string> since;    // log --since, as written
  std::optional<std::string> until;    // log --until, as written
  std::optional<std::string> session;  // log --session
  std::vector<std::string> operands;  // FILEs or TEXTs, in order
};

// Parses `args`; returns the usage error's message ("format: unknown option
// '--bogus'") when they are wrong.
std::optional<std::string> ParseCommandOptions(Command command, const std::vector<std::string>& args,
                                               CommandOptions& options);

// The options the command knows, each with all its names ({"-j", "--jobs"}).
std::vector<std::vector<std::string>> KnownOptions(Command command);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_COMMAND_OPTIONS_H_

// The log command: statements of a server SQL log with their bind values,
// times and costs, as a listing, JSON Lines, a summary or an HTML report.
#ifndef SIEBTIDY_CLI_LOG_COMMAND_H_
#define SIEBTIDY_CLI_LOG_COMMAND_H_

#include <string>
#include <vector>

namespace siebtidy::cli {

int RunLog(const std::vector<std::string>& args);

// The text of `siebtidy help log`.
extern const char kLogHelp[];

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_LOG_COMMAND_H_

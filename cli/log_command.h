// The log command: statements of a server SQL log with their bind values,
// times and costs, as a listing, JSON Lines, a summary or an HTML report.
#ifndef SQLGLEAN_CLI_LOG_COMMAND_H_
#define SQLGLEAN_CLI_LOG_COMMAND_H_

#include <string>
#include <vector>

namespace sqlglean::cli {

int RunLog(const std::vector<std::string>& args);

// The text of `sqlglean help log`.
extern const char kLogHelp[];

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_LOG_COMMAND_H_

#ifndef SQLGLEAN_CLI_COMMANDS_H_
#define SQLGLEAN_CLI_COMMANDS_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_options.h"

namespace sqlglean::cli {

// Exit codes of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitInputFailed = 1;  // an input could not be read or converted
inline constexpr int kExitUsage = 2;

int RunFormat(const std::vector<std::string>& args);
int RunEpoch(const std::vector<std::string>& args);

// The help of one command ("format", "epoch") or, for nullptr, the overview;
// false for an unknown topic.
bool PrintHelp(const char* topic, std::FILE* to = stdout);
void PrintVersion();

// "sqlglean: <message>" and a hint at the help on standard error (the
// command's own help for "format: ..." and "epoch: ..."); returns kExitUsage.
int UsageError(const std::string& message);

// Reads a command's arguments into `options`, with standard input ("-") as
// the one operand when none is given. Returns the exit status when the
// command ends here: a usage error, or its help printed.
std::optional<int> TakeCommandLine(Command command, const std::vector<std::string>& args,
                                   CommandOptions& options);

}  // namespace sqlglean::cli

#endif  // SQLGLEAN_CLI_COMMANDS_H_

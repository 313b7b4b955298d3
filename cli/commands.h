#ifndef SIEBTIDY_CLI_COMMANDS_H_
#define SIEBTIDY_CLI_COMMANDS_H_

#include <string>
#include <vector>

namespace siebtidy::cli {

// Exit codes of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitInputFailed = 1;  // an input could not be read or converted
inline constexpr int kExitUsage = 2;

int RunFormat(const std::vector<std::string>& args);
int RunEpoch(const std::vector<std::string>& args);

void PrintHelp(const char* topic);  // nullptr: the overview
void PrintVersion();

// "siebtidy: <message>" and a hint at --help on standard error; returns kExitUsage.
int UsageError(const std::string& message);

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_COMMANDS_H_

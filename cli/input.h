#ifndef SIEBTIDY_CLI_INPUT_H_
#define SIEBTIDY_CLI_INPUT_H_

#include <optional>
#include <string>

namespace siebtidy::cli {

// The whole content of a file, or of standard input for "-". On failure
// returns nothing and sets `error` to the reason ("No such file or directory").
std::optional<std::string> ReadInput(const std::string& path, std::string& error);

// The name an input goes by in messages.
std::string InputName(const std::string& path);

// Writes bytes to standard output; false when the write failed.
bool WriteOutput(std::string_view bytes);

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_INPUT_H_

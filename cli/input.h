#ifndef SIEBTIDY_CLI_INPUT_H_
#define SIEBTIDY_CLI_INPUT_H_

#include <string>
#include <string_view>

namespace siebtidy::cli {

// The name an input goes by in messages.
std::string InputName(const std::string& path);

// Writes bytes to standard output; false when the write failed.
bool WriteOutput(std::string_view bytes);

}  // namespace siebtidy::cli

#endif  // SIEBTIDY_CLI_INPUT_H_

/*
 * Gives the name an input goes by in messages, with "-" shown as standard input, and writes bytes
 * to standard output.
 */
#include "cli/input.h"

#include <cstdio>
#include <string_view>

namespace siebtidy::cli {

std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

bool WriteOutput(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

}  // namespace siebtidy::cli

#include "cli/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace siebtidy::cli {

std::optional<std::string> ReadInput(const std::string& path, std::string& error) {
  const bool from_stdin = path == "-";
  std::FILE* file = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int saved_errno = errno;
  if (!from_stdin) std::fclose(file);
  if (failed) {
    error = saved_errno == EISDIR ? "Is a directory" : std::strerror(saved_errno);
    return std::nullopt;
  }
  return content;
}

std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

bool WriteOutput(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

}  // namespace siebtidy::cli

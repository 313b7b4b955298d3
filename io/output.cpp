#include "io/output.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace sqlglean::io {

bool WriteOutput(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

bool FlushOutput() { return std::fflush(stdout) == 0; }

bool StandardOutput::Write(std::string_view bytes) { return WriteOutput(bytes); }

bool StandardOutput::Flush() { return FlushOutput(); }

bool WriteOutputPieces(const std::vector<std::string_view>& pieces) {
  if (std::fflush(stdout) != 0) return false;  // what stdio holds goes first
  const int fd = fileno(stdout);
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t at = 0;
  while (at < vectors.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - at, IOV_MAX));
    const ssize_t written = writev(fd, vectors.data() + at, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Past what was written whole; what is left of a piece is written next.
    auto left = static_cast<std::size_t>(written);
    while (at < vectors.size() && left >= vectors[at].iov_len) left -= vectors[at++].iov_len;
    if (left > 0) {
      vectors[at].iov_base = static_cast<char*>(vectors[at].iov_base) + left;
      vectors[at].iov_len -= left;
    }
  }
  return true;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

int OutputPathProblem(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? EISDIR : 0;
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return 0;
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  if (stat(folder.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

int WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return errno;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int write_error = errno;
  if (std::fclose(file) != 0) return written ? errno : write_error;
  return written ? 0 : write_error;
}

}  // namespace sqlglean::io

/*
 * Writes results to standard output, either through stdio or, in WriteOutputPieces, straight to
 * its descriptor after flushing stdio so the bytes stay in order. It also looks at paths without
 * following a final link, checks ahead whether an output file could be written, reads a file's
 * start, and replaces a file by writing a temporary file beside it and renaming it over the old
 * one. The path helpers report failure as an errno value, 0 meaning success. A FIFO or device is
 * written to in place as a stream.
 */
#include "io/output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
    // writev takes at most IOV_MAX vectors per call, so a long list goes out over several calls.
    const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - at, IOV_MAX));
    const ssize_t written = writev(fd, vectors.data() + at, count);
    if (written < 0) {
      // An interrupted call wrote nothing, so the same vectors are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // Past what was written whole; what is left of a piece is written next.
    auto left = static_cast<std::size_t>(written);
    while (at < vectors.size() && left >= vectors[at].iov_len) left -= vectors[at++].iov_len;
    // With pieces of 5 and 10 bytes and 8 written, the first piece is passed, `left` is 3, and the
    // second goes on from its fourth byte with 7 left.
    if (left > 0) {
      vectors[at].iov_base = static_cast<char*>(vectors[at].iov_base) + left;
      vectors[at].iov_len -= left;
    }
  }
  return true;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

namespace {

// The folder a path's file is in.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // A bare name lives in the current folder, and "/x" gives "/" rather than an empty string.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Writes all of `bytes` to `fd`; 0 or the error.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

PathKind PathKindAt(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return PathKind::kNothing;
  if (S_ISLNK(status.st_mode)) return PathKind::kLink;
  if (S_ISDIR(status.st_mode)) return PathKind::kFolder;
  return S_ISREG(status.st_mode) ? PathKind::kFile : PathKind::kStream;
}

int OutputPathProblem(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    // A FIFO or device is written in place, so only its own write permission matters.
    if (!S_ISREG(status.st_mode)) return access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }
  const std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  // The file is made beside the old one and renamed over it.
  return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::string ReadFileStart(const std::string& path, std::size_t size) {
  if (PathKindAt(path) != PathKind::kFile) return {};
  // O_NOFOLLOW and O_NONBLOCK keep a link or FIFO put at the path after the check from being
  // followed or from blocking the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string start(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t read_now = read(fd, start.data() + got, size - got);
    if (read_now < 0 && errno == EINTR) continue;
    // End of file or an error stops reading, and the bytes got so far are kept.
    if (read_now <= 0) break;
    got += static_cast<std::size_t>(read_now);
  }
  close(fd);
  start.resize(got);
  return start;
}

int ReplaceFile(const std::string& path, std::string_view bytes) {
  if (PathKindAt(path) == PathKind::kStream) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = WriteAll(fd, bytes);
    const int close_error = close(fd) == 0 ? 0 : errno;
    // A write error is reported ahead of a close error.
    return error != 0 ? error : close_error;
  }
  // A name of its own beside the file: made new (O_EXCL), never one that
  // is there, and with the mode a new file gets (0666 less the umask).
  const std::string folder = FolderOf(path);
  const std::string base = path.substr(path.find_last_of('/') + 1);
  static std::atomic<unsigned> made{0};
  std::string temporary;
  int fd = -1;
  // The process id and a counter shared by every call give each attempt a new name, and after 100
  // names that all exist the result is EEXIST.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "/." + base + "." + std::to_string(getpid()) + "." + std::to_string(made++) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = WriteAll(fd, bytes);
  // The bytes reach the disk before the rename makes the name point at them.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  // Any failure removes the temporary file and leaves the old file as it was.
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace sqlglean::io

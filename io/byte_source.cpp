#include "io/byte_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sqlglean::io {
namespace {

constexpr int kPipeSize = 1 << 20;  // Linux's limit for unprivileged processes

}  // namespace

FileSource::FileSource(const std::string& path, std::chrono::milliseconds pause_time)
    : pause_time_(pause_time) {
  if (IsStandardInput(path)) {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    owned_ = true;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    error_ = errno;
    if (owned_) ::close(fd_);
    fd_ = -1;
    return;
  }
  // A directory opens but cannot be read: say so now, as a read would.
  if (S_ISDIR(info.st_mode)) {
    error_ = EISDIR;
    if (owned_) ::close(fd_);
    fd_ = -1;
    return;
  }
  streamed_ = !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
#if defined(F_SETPIPE_SZ)
  // A larger pipe lets the writer run ahead between two reads: fewer
  // switches between them. Where the system refuses, the pipe stays as it is.
  if (S_ISFIFO(info.st_mode)) ::fcntl(fd_, F_SETPIPE_SZ, kPipeSize);
#endif
  // Standard input may start part way into its file.
  if (!streamed_) {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    start_ = at > 0 ? static_cast<std::size_t>(at) : 0;
  }
  if (S_ISREG(info.st_mode)) {
    const auto length = static_cast<std::uint64_t>(info.st_size);
    size_ = length > start_ ? length - start_ : 0;
  }
}

FileSource::~FileSource() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

ReadResult FileSource::Read(char* into, std::size_t capacity, Wait wait) {
  if (streamed_ && wait != Wait::kForever) {
    pollfd ready{fd_, POLLIN, 0};
    const int timeout = wait == Wait::kNone    ? 0
                        : wait == Wait::kBrief ? static_cast<int>(kBriefWait.count())
                                               : static_cast<int>(pause_time_.count());
    int polled;
    do {
      polled = ::poll(&ready, 1, timeout);
    } while (polled < 0 && errno == EINTR);
    if (polled == 0) return {ReadResult::kNothingYet};
    // On an error poll reports the descriptor ready; read says what is wrong.
  }
  while (true) {
    const ssize_t got = ::read(fd_, into, capacity);
    if (got > 0) return {ReadResult::kData, static_cast<std::size_t>(got)};
    if (got == 0) return {ReadResult::kEnd};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // standard input left non-blocking
      if (wait != Wait::kForever) return {ReadResult::kNothingYet};
      pollfd ready{fd_, POLLIN, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    return {ReadResult::kFailed, 0, errno};
  }
}

ReadResult ByteSource::ReadAt(char*, std::size_t, std::uint64_t) const {
  return {ReadResult::kFailed, 0, ESPIPE};
}

std::string ByteSource::FailureText(int error) const { return std::strerror(error); }

ReadResult FileSource::ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const {
  if (!size_) return ByteSource::ReadAt(into, capacity, offset);
  while (true) {
    const ssize_t got = ::pread(fd_, into, capacity, static_cast<off_t>(start_ + offset));
    if (got > 0) return {ReadResult::kData, static_cast<std::size_t>(got)};
    if (got == 0) return {ReadResult::kEnd};
    if (errno != EINTR) return {ReadResult::kFailed, 0, errno};
  }
}

bool FileSource::SeekTo(std::size_t offset) {
  if (streamed_) return false;
  const off_t at = static_cast<off_t>(start_ + offset);
  return ::lseek(fd_, at, SEEK_SET) == at;
}

}  // namespace sqlglean::io

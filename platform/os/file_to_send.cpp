#include "platform/os/file_to_send.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/exceptions.h"
#include "platform/base/string_list.h"

namespace platform {

namespace {

// Errors of the socket's side of a sendfile: the peer has gone or stopped reading. Any other
// error is the file's.
bool IsPeerError(int errorNumber) {
  switch (errorNumber) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case ECONNABORTED:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case EAGAIN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

FileToSend::FileToSend(const std::string& fileName) : fileName_(fileName) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileOpen(fileName, errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    fd_ = fd;
    size_ = static_cast<std::size_t>(info.st_size);
    return;
  }
  // Opening a pipe again would wait for another writer: it is read through this descriptor.
  try {
    readBytes_ = ReadOpenFileBytes(fd, fileName);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  size_ = readBytes_.size();
}

FileToSend::~FileToSend() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileToSend::SendTo(SocketHandle sock) {
  if (fd_ < 0) {
    if (!SendAll(sock, readBytes_)) return false;
    sent_ = size_;
    return true;
  }
  off_t offset = static_cast<off_t>(sent_);
  while (sent_ < size_) {
    // SIGPIPE is ignored by the whole program, so a peer that went gives EPIPE here.
    ssize_t n = ::sendfile(sock, fd_, &offset, size_ - sent_);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) NoteCutShort(0);  // the file ended before its announced size
    if (n < 0 && !IsPeerError(errno)) NoteCutShort(errno);
    if (n <= 0) return false;
    sent_ = static_cast<std::size_t>(offset);
  }
  return true;
}

void FileToSend::NoteCutShort(int errorNumber) {
  cutShort_ = true;
  cutShortError_ = errorNumber;
}

std::string FileToSend::CutShortMessage() const {
  std::string reason = cutShortError_ == 0 ? "the file ended early" : ErrorText(cutShortError_);
  return "Cannot send file \"" + AbsoluteFileName(fileName_) + "\". " + std::to_string(sent_) +
         " of " + std::to_string(size_) + " bytes sent: " + reason;
}

}  // namespace platform

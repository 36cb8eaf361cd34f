#include "platform/os/file_to_send.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/exceptions.h"
#include "platform/base/string_list.h"

namespace platform {

FileToSend::FileToSend(const std::string& fileName) {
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
  if (fd_ < 0) return SendAll(sock, readBytes_);
  off_t offset = 0;
  while (static_cast<std::size_t>(offset) < size_) {
    // SIGPIPE is ignored by the whole program, so a peer that went gives EPIPE here.
    ssize_t n = ::sendfile(sock, fd_, &offset, size_ - static_cast<std::size_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
  }
  return true;
}

}  // namespace platform

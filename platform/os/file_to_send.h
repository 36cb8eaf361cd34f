// A file on its way to a socket. A regular file stays open and goes out with sendfile, so its
// bytes never pass through the server's memory; anything else (a pipe, a device) has no size
// to announce and is read into memory first, to its end.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os/socket.h"

namespace platform {

class FileToSend {
 public:
  // Fails with the platform's file-open error when the file cannot be opened or read.
  explicit FileToSend(const std::string& fileName);
  ~FileToSend();
  FileToSend(const FileToSend&) = delete;
  FileToSend& operator=(const FileToSend&) = delete;

  // The number of bytes that will go out.
  std::size_t Size() const { return size_; }
  // Sends them all; false when the peer has gone or the file ended early.
  bool SendTo(SocketHandle sock);

  // After a SendTo: how many of the file's bytes went out.
  std::size_t BytesSent() const { return sent_; }
  // After a SendTo that failed: true when the file's side failed (it became shorter than its
  // announced size, or a read failed), false when the peer's side did.
  bool CutShort() const { return cutShort_; }
  // What went wrong with a file cut short, in the manner of the platform's file errors:
  // `Cannot send file "%s". %zu of %zu bytes sent: %s`.
  std::string CutShortMessage() const;

 private:
  void NoteCutShort(int errorNumber);

  std::string fileName_;
  int fd_ = -1;
  std::size_t size_ = 0;
  std::size_t sent_ = 0;
  bool cutShort_ = false;
  int cutShortError_ = 0;  // 0 when the file ended early, else the failed read's error
  std::string readBytes_;  // what was read of a file that is not a regular one
};

}  // namespace platform

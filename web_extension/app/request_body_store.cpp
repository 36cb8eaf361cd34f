/*
 * Holds one request body either in a string or in an unnamed temporary file, chosen at
 * construction. Append writes to whichever store fd_ selects, retrying interrupted writes, and
 * keeps size_ as the byte count. View then returns the bytes, mapping the file read-only on its
 * first call. Release unmaps before closing, and the moves hand over the descriptor and mapping,
 * leaving the source at -1 and null so it releases nothing.
 */
#include "web_extension/app/request_body_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/base/exceptions.h"

namespace web_extension {

namespace {

[[noreturn]] void ThrowStoreFailure(const std::string& what, int errorNumber) {
  throw platform::Exception(what + " the request body in the temporary folder \"" +
                            TemporaryFolder() + "\". " + platform::ErrorText(errorNumber));
}

// A file without a name: O_TMPFILE where the file system has it, else a named file that is
// removed at once. Either way it goes with its last descriptor, also when the process dies.
int CreateUnnamedFile(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // EOPNOTSUPP or EISDIR means this file system lacks O_TMPFILE; any other failure returns -1 with
  // errno kept for the caller's message.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  std::string name = folder + "/zeviq-body-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  // Unlinking at once leaves the file reachable only through fd.
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

RequestBodyStore::RequestBodyStore(Place place) {
  if (place == Place::kMemory) return;
  fd_ = CreateUnnamedFile(TemporaryFolder());
  if (fd_ < 0) ThrowStoreFailure("Cannot create a file for", errno);
}

RequestBodyStore::~RequestBodyStore() { Release(); }

RequestBodyStore::RequestBodyStore(RequestBodyStore&& other) noexcept
    : memory_(std::move(other.memory_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)) {}

RequestBodyStore& RequestBodyStore::operator=(RequestBodyStore&& other) noexcept {
  if (this != &other) {
    Release();
    memory_ = std::move(other.memory_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
  }
  return *this;
}

void RequestBodyStore::Release() {
  // munmap needs the mapped length, which is size_ because nothing is appended after View.
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
  mapping_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RequestBodyStore::Append(std::string_view bytes) {
  if (fd_ < 0) {
    memory_.append(bytes);
    size_ = memory_.size();
    return;
  }
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so ENOSPC is reported instead.
    if (written <= 0) ThrowStoreFailure("Cannot write", written < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::size_t>(written);
  }
}

std::string_view RequestBodyStore::View() {
  if (fd_ < 0) return memory_;
  // mmap refuses a zero length, so an empty file gives an empty view without mapping.
  if (size_ == 0) return {};
  if (mapping_ == nullptr) {
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (mapped == MAP_FAILED) ThrowStoreFailure("Cannot map", errno);
    mapping_ = mapped;
  }
  return {static_cast<const char*>(mapping_), size_};
}

}  // namespace web_extension

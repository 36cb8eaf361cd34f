#include "web_extension/app/upload_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/base/exceptions.h"

namespace web_extension {
namespace upload_file {

namespace {

constexpr mode_t kFileMode = 0644;
// Hidden names are drawn at random; a name someone else holds is drawn again.
constexpr int kHiddenNameTries = 16;

SaveResult Failed(int error) { return {false, platform::ErrorText(error)}; }

// An open descriptor, closed once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes it now; the error number of a failed close, else 0.
  int Close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0 when every byte was written, else the error number.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A name in folder that no client names: a dot, a word and 16 random hexadecimal digits.
std::string HiddenName(const std::string& folder) {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
    bits ^= static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(::time(nullptr));
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
  std::string name = folder;
  if (!name.empty() && name.back() != '/') name += '/';
  return name + ".upload-" + digits + ".part";
}

// Gives the file behind fd the hidden name; that name, or empty with the error number in error.
std::string LinkHidden(int fd, const std::string& folder, int& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kHiddenNameTries; ++attempt) {
    std::string hidden = HiddenName(folder);
    // Through /proc any writer may link its unnamed file; AT_EMPTY_PATH where /proc is missing
    // (it takes a privilege).
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return hidden;
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, hidden.c_str(), AT_EMPTY_PATH) == 0)
      return hidden;
    if (errno != EEXIST) break;
  }
  error = errno;
  return {};
}

// The new file under the name; on a failure the hidden name goes again.
SaveResult TakeName(const std::string& hidden, const std::string& path) {
  if (::rename(hidden.c_str(), path.c_str()) == 0) return {true, {}};
  int error = errno;
  ::unlink(hidden.c_str());
  return Failed(error);
}

// The bytes in a file without a name, then linked under a hidden name and renamed: a kill
// while the bytes are written leaves nothing behind.
SaveResult SaveThroughUnnamedFile(Descriptor& file, const std::string& folder,
                                  const std::string& path, std::string_view data) {
  if (int error = WriteAll(file.Get(), data)) return Failed(error);
  int linkError = 0;
  std::string hidden = LinkHidden(file.Get(), folder, linkError);
  if (hidden.empty()) return Failed(linkError);
  if (int error = file.Close()) {
    ::unlink(hidden.c_str());
    return Failed(error);
  }
  return TakeName(hidden, path);
}

// For a file system without unnamed files: the bytes under a hidden name first.
SaveResult SaveThroughHiddenName(const std::string& folder, const std::string& path,
                                 std::string_view data) {
  for (int attempt = 0; attempt < kHiddenNameTries; ++attempt) {
    std::string hidden = HiddenName(folder);
    int fd =
        ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Failed(errno);
    Descriptor file(fd);
    int error = WriteAll(fd, data);
    if (int closeError = file.Close(); error == 0) error = closeError;
    if (error != 0) {
      ::unlink(hidden.c_str());
      return Failed(error);
    }
    return TakeName(hidden, path);
  }
  return Failed(EEXIST);
}

}  // namespace

SaveResult ReplaceWhole(const std::string& path, std::string_view data) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {};
  const std::string folder = FolderOf(path);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
  // EOPNOTSUPP: the file system has no unnamed files; EISDIR: the kernel does not know them.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
    return SaveThroughHiddenName(folder, path, data);
  if (fd < 0) return Failed(errno);
  Descriptor file(fd);
  return SaveThroughUnnamedFile(file, folder, path, data);
}

}  // namespace upload_file
}  // namespace web_extension

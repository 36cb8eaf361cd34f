// A tmpfs of a chosen size for tests of full disks: mounted on a folder of its own, or over an
// existing folder inside a mount namespace of the test process's own, so that tests running
// beside it never see it. Only root may mount one; a test asks WhyNot() and skips.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "zeviq_test_support.h"

namespace zeviq_test {

// Moves the calling thread (and the programs it starts from now on) into a mount namespace of
// its own whose mounts reach no other process; empty on success, else why not.
inline std::string EnterPrivateMounts() {
  if (::geteuid() != 0) return "the test runs without root, and only root may mount a tmpfs";
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string("a mount namespace of its own failed: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("making the mounts private failed: ") + std::strerror(errno);
  return {};
}

class SmallFileSystem {
 public:
  // On a new folder of its own.
  explicit SmallFileSystem(uint64_t bytes) : own_(std::make_unique<TempFolder>()) {
    Mount(own_->Path(), bytes);
  }
  // Over folder, which keeps its entries underneath; only inside EnterPrivateMounts.
  SmallFileSystem(const std::string& folder, uint64_t bytes) { Mount(folder, bytes); }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return whyNot_; }
  const std::string& Path() const { return path_; }
  // Makes it read-only (or writable again); false when the remount fails.
  bool SetReadOnly(bool readOnly) {
    unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", path_.c_str(), "tmpfs", flags, options_.c_str()) == 0;
  }

 private:
  void Mount(const std::string& folder, uint64_t bytes) {
    path_ = folder;
    if (::geteuid() != 0) {
      whyNot_ = "the test runs without root, and only root may mount a tmpfs";
      return;
    }
    options_ = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) != 0) {
      whyNot_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }

  std::unique_ptr<TempFolder> own_;  // declared first: removed after the unmount
  std::string path_;
  std::string options_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace zeviq_test

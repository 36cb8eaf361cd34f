// Where a request body waits: a long one in a file of the temporary folder that has no name
// from the start and goes with the store, read back whole through its mapping; a folder that
// cannot take it gives an Exception that names the folder and the cause.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "web_extension/app/request_body_store.h"

namespace {

namespace fs = std::filesystem;
using web_extension::RequestBodyStore;

// A fresh folder that TMPDIR names while the fixture lives.
class TemporaryFolderSet : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "body-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldValue = old;
    hadValue = old != nullptr;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  void TearDown() override {
    if (hadValue)
      ::setenv("TMPDIR", oldValue.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  bool FolderIsEmpty() const { return fs::is_empty(folder); }
  // The files of this process that lie in the folder and have no name there any more.
  std::vector<std::string> UnnamedFilesOpen() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      std::string target = fs::read_symlink(fd.path(), error).string();
      if (!error && target.rfind(folder + "/", 0) == 0 && target.ends_with(" (deleted)"))
        found.push_back(target);
    }
    return found;
  }

  std::string folder;
  std::string oldValue;
  bool hadValue = false;
};

std::string Piece(std::size_t size, char first) {
  std::string piece(size, first);
  for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>(first + i % 13);
  return piece;
}

TEST_F(TemporaryFolderSet, ALongBodyWaitsInAFileWithoutANameAndIsReadBackWhole) {
  EXPECT_EQ(web_extension::TemporaryFolder(), folder);
  std::string whole;
  {
    RequestBodyStore store(RequestBodyStore::Place::kTemporaryFile);
    EXPECT_EQ(store.Where(), RequestBodyStore::Place::kTemporaryFile);
    for (char first : {'a', 'n', '0'}) {
      std::string piece = Piece(1u << 20, first);
      store.Append(piece);
      whole += piece;
    }
    store.Append("");
    EXPECT_TRUE(FolderIsEmpty());
    EXPECT_EQ(UnnamedFilesOpen().size(), 1u);
    EXPECT_EQ(store.Size(), whole.size());
    EXPECT_TRUE(store.View() == whole);
    EXPECT_TRUE(store.View() == whole);  // the mapping is kept, not made again

    RequestBodyStore moved = std::move(store);
    EXPECT_TRUE(moved.View() == whole);
  }
  EXPECT_TRUE(UnnamedFilesOpen().empty());
  EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(TemporaryFolderSet, AnEmptyFileAndABodyInMemoryViewAsTheirBytes) {
  RequestBodyStore empty(RequestBodyStore::Place::kTemporaryFile);
  EXPECT_TRUE(empty.View().empty());
  RequestBodyStore memory(RequestBodyStore::Place::kMemory);
  memory.Append("ab");
  memory.Append(std::string("\0c", 2));
  EXPECT_EQ(memory.Where(), RequestBodyStore::Place::kMemory);
  EXPECT_TRUE(memory.View() == std::string("ab\0c", 4));
  EXPECT_EQ(UnnamedFilesOpen().size(), 1u);  // the empty file's
}

// A file-size limit makes the kernel refuse the write as a full disk would (EFBIG instead of
// ENOSPC); its signal is ignored so that the write fails instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(TemporaryFolderSet, AFolderThatCannotTakeTheBodyNamesItselfAndTheCause) {
  const std::string missing = folder + "/none";
  ::setenv("TMPDIR", missing.c_str(), 1);
  try {
    RequestBodyStore store(RequestBodyStore::Place::kTemporaryFile);
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create a file for the request body in the "
                                     "temporary folder \"" +
                                         missing + "\". No such file or directory");
  }

  ::setenv("TMPDIR", folder.c_str(), 1);
  RequestBodyStore store(RequestBodyStore::Place::kTemporaryFile);
  std::string message;
  {
    FileSizeLimit limit(1u << 20);
    try {
      store.Append(Piece(3u << 19, 'a'));
    } catch (const platform::Exception& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "Cannot write the request body in the temporary folder \"" + folder +
                         "\". File too large");
}

}  // namespace

// Files on their way to a socket: the exact bytes of a regular file, a pipe read to its end,
// the platform's error for a file that cannot be opened, false once the peer has gone, and a
// file that becomes shorter while it is sent told apart from a peer that went.
#include "platform/os/file_to_send.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/base/exceptions.h"

namespace {

class FileToSendTest : public testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    char name[] = "/tmp/zeviq-file-send-XXXXXX";
    folder_ = ::mkdtemp(name);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
  }
  void TearDown() override {
    for (int fd : pair_)
      if (fd >= 0) ::close(fd);
    std::filesystem::remove_all(folder_);
  }
  // Sends the file on one end and reads the other end to its close.
  std::string SendAndReceive(const std::string& path, std::size_t* announced) {
    std::string received;
    std::thread reader([&] {
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(pair_[1], buffer, sizeof buffer)) > 0) received.append(buffer, n);
    });
    {
      platform::FileToSend file(path);
      *announced = file.Size();
      EXPECT_TRUE(file.SendTo(pair_[0]));
    }
    ::close(pair_[0]);
    pair_[0] = -1;
    reader.join();
    return received;
  }
  std::string folder_;
  int pair_[2] = {-1, -1};
};

TEST_F(FileToSendTest, ARegularFileGoesOutWithExactlyItsBytes) {
  std::string bytes(300 * 1024 + 7, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  std::string path = folder_ + "/data.bin";
  std::ofstream(path, std::ios::binary) << bytes;
  std::size_t announced = 0;
  EXPECT_EQ(SendAndReceive(path, &announced), bytes);
  EXPECT_EQ(announced, bytes.size());
}

TEST_F(FileToSendTest, APipeIsReadToItsEndBeforeItsSizeIsAnnounced) {
  std::string path = folder_ + "/pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << "from the pipe"; });
  std::size_t announced = 0;
  EXPECT_EQ(SendAndReceive(path, &announced), "from the pipe");
  EXPECT_EQ(announced, 13u);
  writer.join();
}

TEST_F(FileToSendTest, AFileThatCannotBeOpenedGivesThePlatformsError) {
  try {
    platform::FileToSend file(folder_ + "/missing.htm");
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + folder_ + "/missing.htm\""),
              std::string::npos)
        << e.what();
  }
}

// A peer that has gone fails the send, but the file itself was not cut short.
TEST_F(FileToSendTest, APeerThatHasGoneMakesTheSendFail) {
  std::string path = folder_ + "/big.bin";
  std::ofstream(path, std::ios::binary) << std::string(4 << 20, 'x');
  ::close(pair_[1]);
  pair_[1] = -1;
  platform::FileToSend file(path);
  EXPECT_FALSE(file.SendTo(pair_[0]));
  EXPECT_FALSE(file.CutShort());
}

// The size is announced when the file is opened; the reader takes nothing until the file has
// been cut, so most of it has not gone out yet.
TEST_F(FileToSendTest, AFileThatBecomesShorterWhileItIsSentIsCutShortWithBothCounts) {
  const std::size_t size = 4u << 20;
  std::string path = folder_ + "/shrinking.bin";
  std::ofstream(path, std::ios::binary) << std::string(size, 's');
  platform::FileToSend file(path);
  ASSERT_EQ(file.Size(), size);
  bool sent = true;
  std::thread sender([&] {
    sent = file.SendTo(pair_[0]);
    ::shutdown(pair_[0], SHUT_WR);
  });
  ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
  std::string received;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(pair_[1], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  sender.join();
  EXPECT_FALSE(sent);
  EXPECT_TRUE(file.CutShort());
  EXPECT_LT(file.BytesSent(), size);
  EXPECT_EQ(file.BytesSent(), received.size());
  EXPECT_EQ(file.CutShortMessage(), "Cannot send file \"" + path + "\". " +
                                        std::to_string(received.size()) + " of " +
                                        std::to_string(size) + " bytes sent: the file ended early");
}

}  // namespace

// Request bodies that fall silent, with the server core in-process and the real extension
// library, the silence bound lowered to a second: a body that stops coming is cut short after
// the bound and its temporary file goes, a body that arrives slowly but steadily is taken
// whole, and a request whose body never follows its head ends without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "extension_answers.h"
#include "in_process_server.h"

#ifndef EXTENSION_LIBRARY
#error "EXTENSION_LIBRARY names the built extension library"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using zeviq_test::ExceptionPage;
using zeviq_test::FileData;
using zeviq_test::PageIdOf;

constexpr milliseconds kSilence{1000};

// A multipart post of one file part to the library.
std::string UploadPost(const std::string& fileName, const std::string& data) {
  return zeviq_test::UploadPostTo("/MorvenWebDev_App01.dll", fileName, data);
}

std::size_t HeadLength(const std::string& request) { return request.find("\r\n\r\n") + 4; }

// The in-process server with the library in its folder and a temporary folder of the test's
// own, so that the library's unnamed body files can be counted.
class BodySilence : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listening());
    server.Core().SetBodySilence(kSilence);
    host_test::CopyInto(EXTENSION_LIBRARY, server.Folder(), "MorvenWebDev_App01.dll");
    if (const char* previous = std::getenv("TMPDIR")) previousTmpDir = previous;
    ::setenv("TMPDIR", temporary.c_str(), 1);
  }
  void TearDown() override {
    if (previousTmpDir)
      ::setenv("TMPDIR", previousTmpDir->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  std::vector<std::uintmax_t> Unnamed() const {
    return zeviq_test::UnnamedFileSizes(::getpid(), temporary);
  }
  std::string Saved(const std::string& name) const { return build_config::kUploadDir + name; }
  std::string UploadName(const std::string& what) const {
    return "body-silence-" + what + "-" + std::to_string(::getpid()) + ".bin";
  }

  host_test::InProcessServer server{build_config::kPhpInterpreter};
  zeviq_test::TempFolder temporaryFolder;
  std::string temporary = host_test::RealPath(temporaryFolder.Path());
  std::optional<std::string> previousTmpDir;
};

// Bodies that stop coming, at any point after their head: each request ends once the client
// has been silent for the bound, with the answer a client that ended its side would get, and
// the connection closes. A body cut short saves nothing and leaves no file behind.
TEST_F(BodySilence, ABodyThatStopsComingEndsAfterTheBound) {
  struct Row {
    const char* why;
    std::size_t fileBytes;
    bool sendHalf;  // else only the head
    bool inTemporaryFile;
  } rows[] = {
      {"half of a body in memory", 40000, true, false},
      {"half of a body in the temporary folder", 1u << 20, true, true},
      {"only the head of a body for the temporary folder", 1u << 20, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string name = UploadName("stops");
    const std::string request = UploadPost(name, FileData(row.fileBytes, 1));
    const std::size_t head = HeadLength(request);
    const std::size_t body = request.size() - head;
    const std::size_t sent = row.sendHalf ? body / 2 : 0;
    host_test::SteppedClient client(server.Port());
    const auto start = Clock::now();
    ASSERT_TRUE(client.Send(request.substr(0, head + sent)));
    if (row.inTemporaryFile) {
      EXPECT_TRUE(zeviq_test::WaitFor([&] {
        return Unnamed() == std::vector<std::uintmax_t>{sent};
      })) << Unnamed().size()
          << " files";
    }
    zeviq_test::RawReply reply = client.ReadToEnd();
    const auto waited = Clock::now() - start;
    EXPECT_TRUE(reply.closed);
    if (row.sendHalf) {
      EXPECT_EQ(reply.bytes,
                ExceptionPage("Request body cut short: " + std::to_string(sent) + " of " +
                              std::to_string(body) + " announced bytes came"));
    } else {
      // No byte of the body came: the request goes on without one, as a POST with no body.
      EXPECT_EQ(PageIdOf(reply.bytes), "MainPage");
    }
    EXPECT_GE(waited, kSilence);
    EXPECT_LT(waited, kSilence + std::chrono::seconds(15));
    EXPECT_TRUE(Unnamed().empty());
    EXPECT_FALSE(zeviq_test::FileExists(Saved(name)));
    ::unlink(Saved(name).c_str());
  }
}

// A body whose pieces come every half bound, the first one after the head too, is saved whole.
TEST_F(BodySilence, ABodyThatKeepsComingSlowlyIsSavedWhole) {
  const std::string name = UploadName("slow");
  const std::string data = FileData(400000, 2);
  const std::string request = UploadPost(name, data);
  const std::size_t head = HeadLength(request);
  host_test::SteppedClient client(server.Port());
  ASSERT_TRUE(client.Send(request.substr(0, head)));
  constexpr int kPieces = 8;
  const std::size_t piece = (request.size() - head + kPieces - 1) / kPieces;
  for (std::size_t at = head; at < request.size(); at += piece) {
    std::this_thread::sleep_for(kSilence / 2);
    ASSERT_TRUE(client.Send(request.substr(at, piece)));
  }
  zeviq_test::RawReply reply = client.ReadToEnd();
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(PageIdOf(reply.bytes), "MainPage");
  EXPECT_TRUE(zeviq_test::ReadFile(Saved(name)) == data);
  EXPECT_TRUE(Unnamed().empty());
  ::unlink(Saved(name).c_str());
}

}  // namespace

// Request bodies that fall silent, through the real program with the demonstration library
// as its main page and a 256 MiB tmpfs as its temporary folder: bodies that filled the
// folder's room and then stopped coming, their connections still open, hold it only until
// they have been silent for a minute; then they are cut short, their files go, and another
// address's upload is taken again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_config.h"
#include "hostile_support.h"
#include "small_file_system.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using hostile::HeldConnection;
using hostile::HostileSite;
using zeviq_test::ExceptionPage;
using zeviq_test::FileData;
using zeviq_test::PageIdOf;
using zeviq_test::RawClientOptions;
using zeviq_test::RawReply;

// The program's bound on a silent body, with a margin for a busy machine.
constexpr std::chrono::seconds kBodySilence{60};
constexpr std::chrono::seconds kMargin{15};

std::string Post(std::size_t contentLength, const std::string& headers, const std::string& body) {
  return "POST / HTTP/1.0\r\n" + headers + "Content-Length: " + std::to_string(contentLength) +
         "\r\n\r\n" + body;
}

std::string UploadPost(const std::string& fileName, const std::string& data) {
  return zeviq_test::UploadPostTo("/", fileName, data);
}

RawReply FromAnotherAddress(const HostileSite& site, const std::string& request) {
  RawClientOptions options;
  options.sourceAddress = hostile::NextSourceAddress();
  options.bound = std::chrono::seconds(60);
  return zeviq_test::Exchange(site.Port(), request, options);
}

class SilentBodies : public testing::Test {
 protected:
  void TearDown() override {
    for (const fs::directory_entry& entry : fs::directory_iterator(build_config::kUploadDir))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path());
  }
  std::string Saved(const std::string& name) const { return build_config::kUploadDir + name; }
  std::vector<std::uintmax_t> Unnamed() const {
    return hostile::UnnamedFileSizes(site.Pid(), folder);
  }

  std::string prefix = "silent-body-" + hostile::RandomHex(12) + "-";
  std::string folder;
  std::unique_ptr<zeviq_test::SmallFileSystem> temporary;  // declared first: unmounted last
  HostileSite site;
};

// Four bodies from one address announce 64 MiB each, send 57.5 MiB each (230 MiB, the room
// the folder has for bodies) and stop. While they wait another address's upload finds the
// folder full; after a minute of silence each is cut short, its client reads the exception
// page and its connection closes, its file goes, and the upload is saved.
TEST_F(SilentBodies, BodiesThatStopComingGiveTheirRoomBackAfterTheSilenceBound) {
  temporary = std::make_unique<zeviq_test::SmallFileSystem>(256u << 20);
  if (!temporary->Mounted()) GTEST_SKIP() << "Skipped: " << temporary->WhyNot();
  folder = fs::canonical(temporary->Path()).string();
  site.Server().AddEnvironment("TMPDIR=" + folder);
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();

  constexpr std::size_t kAnnounced = 64u << 20;
  constexpr std::size_t kSent = 115u << 19;  // 57.5 MiB
  const std::string silentRequest = Post(kAnnounced, "", std::string(kSent, 'b'));
  const std::string address = hostile::NextSourceAddress();
  std::vector<HeldConnection> silent;
  for (int i = 0; i < 4; ++i) {
    silent.emplace_back(site.Port(), hostile::HeldOptions{address});
    ASSERT_TRUE(silent.back().Send(silentRequest));
  }
  ASSERT_TRUE(zeviq_test::WaitFor([&] {
    return Unnamed() == std::vector<std::uintmax_t>(4, kSent);
  })) << Unnamed().size()
      << " files";
  const auto lastByte = Clock::now();

  const std::string refusedName = prefix + "refused";
  const std::string refused =
      FromAnotherAddress(site, UploadPost(refusedName, FileData(20u << 20, 1))).bytes;
  const std::string page = ExceptionPage("\x01");
  EXPECT_TRUE(refused.starts_with(page.substr(0, page.find('\x01')) +
                                  "Cannot take the request body in the temporary folder \"" +
                                  folder + "\": "))
      << refused.substr(0, 400);
  EXPECT_FALSE(zeviq_test::FileExists(Saved(refusedName)));
  EXPECT_EQ(Unnamed(), std::vector<std::uintmax_t>(4, kSent)) << "not cut short before the bound";

  ASSERT_TRUE(zeviq_test::WaitFor([&] { return Unnamed().empty(); }, kBodySilence + kMargin))
      << Unnamed().size() << " files";
  EXPECT_GE(Clock::now() - lastByte, kBodySilence - std::chrono::seconds(5));
  for (HeldConnection& client : silent) {
    std::string answer;
    EXPECT_TRUE(client.ReadToEnd(answer, std::chrono::seconds(10)));
    EXPECT_EQ(answer, ExceptionPage("Request body cut short: " + std::to_string(kSent) + " of " +
                                    std::to_string(kAnnounced) + " announced bytes came"));
  }

  const std::string savedName = prefix + "saved";
  const std::string data = FileData(20u << 20, 2);
  EXPECT_EQ(PageIdOf(FromAnotherAddress(site, UploadPost(savedName, data)).bytes), "MainPage");
  EXPECT_TRUE(zeviq_test::ReadFile(Saved(savedName)) == data);
  EXPECT_TRUE(Unnamed().empty());
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace

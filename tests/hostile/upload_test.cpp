// Multipart uploads with hostile file names, posted to the real extension library inside the
// real server: a file is only ever written into the upload folder, under its base name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "build_config.h"
#include "hostile_rows.h"
#include "hostile_support.h"

namespace {

namespace fs = std::filesystem;
using hostile::Expect;
using hostile::HostileSite;

const std::string kData = "uploaded bytes\x01\x02 of a hostile test";

// A multipart post of one file part; name is the client's file name as it stands between
// the quotes (nullptr: a part without a file name).
std::string UploadRequest(const char* fileName, std::size_t nameSize) {
  std::string disposition = "Content-Disposition: form-data; name=\"f\"";
  if (fileName != nullptr) disposition += "; filename=\"" + std::string(fileName, nameSize) + "\"";
  std::string body = "--XyZ\r\n" + disposition + "\r\nContent-Type: text/plain\r\n\r\n" + kData +
                     "\r\n--XyZ--\r\n";
  return "POST /MorvenWebDev_App01.dll HTTP/1.0\r\n"
         "Content-Type: multipart/form-data; boundary=XyZ\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string UploadRequest(const std::string& fileName) {
  return UploadRequest(fileName.c_str(), fileName.size());
}

// Every entry under the folder, with its size, as one text per entry.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> entries;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    std::string name = it->path().string();
    if (name.ends_with("server-output.log")) continue;
    std::uintmax_t size = it->is_regular_file(ignored) ? it->file_size(ignored) : 0;
    entries.insert(name + " " + std::to_string(size));
  }
  return entries;
}

std::set<std::string> UploadsStartingWith(const std::string& prefix) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(build_config::kUploadDir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.insert(name);
  }
  return names;
}

class HostileUpload : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.Start()) << site.Server().Output();
    prefix = "hostile-" + hostile::RandomHex(12) + "-";
  }
  void TearDown() override {
    for (const std::string& name : UploadsStartingWith(prefix))
      ::unlink((std::string(build_config::kUploadDir) + name).c_str());
  }
  void Post(const std::string& label, const std::string& request) {
    hostile::RunRow(site, {label, request, Expect::kExtensionPage});
  }
  std::string Upload(const std::string& name) const {
    return std::string(build_config::kUploadDir) + name;
  }
  HostileSite site;
  std::string prefix;
};

TEST_F(HostileUpload, AFileLandsOnlyInTheUploadFolderUnderItsBaseName) {
  std::set<std::string> settingsBefore = Listing(site.SettingsFolder());
  std::set<std::string> canaryBefore = Listing(site.CanaryFolder());
  const std::string up = prefix + "up";
  const std::string etc = prefix + "etc";
  const std::string drive = prefix + "drive";
  const std::string back = prefix + "back";
  Post("plain name", UploadRequest(prefix + "plain.txt"));
  Post("../../ name", UploadRequest("../../" + up));
  Post("/etc/ name", UploadRequest("/etc/" + etc));
  Post("C:\\ name", UploadRequest("C:\\" + drive));
  Post("..\\..\\ name", UploadRequest("..\\..\\" + back));

  EXPECT_EQ(zeviq_test::ReadFile(Upload(prefix + "plain.txt")), kData);
  for (const std::string& name : {up, etc, drive, back})
    EXPECT_EQ(zeviq_test::ReadFile(Upload(name)), kData) << name;
  // Where the names would lead if they were taken as they stand.
  for (const std::string& outside :
       {site.SiteFolder() + "/../../" + up, std::string(build_config::kUploadDir) + "../../" + up,
        "/etc/" + etc, site.SiteFolder() + "/C:\\" + drive, Upload("C:\\" + drive),
        site.SiteFolder() + "/../../" + back})
    EXPECT_FALSE(fs::exists(outside)) << outside;
  EXPECT_EQ(Listing(site.SettingsFolder()), settingsBefore);
  EXPECT_EQ(Listing(site.CanaryFolder()), canaryBefore);
  EXPECT_EQ(UploadsStartingWith(prefix),
            (std::set<std::string>{prefix + "plain.txt", up, etc, drive, back}));
}

TEST_F(HostileUpload, NamesWithoutAUsableBaseNameWriteNothing) {
  std::set<std::string> settingsBefore = Listing(site.SettingsFolder());
  const std::string nul = prefix + "nul";
  std::string withNul = nul + std::string(1, '\0') + ".php";
  std::string longName = prefix + "long-";
  longName += std::string(300 - longName.size(), 'a');
  Post("a NUL in the name", UploadRequest(withNul.c_str(), withNul.size()));
  Post("a name of 300 bytes", UploadRequest(longName));
  Post("an empty name", UploadRequest(""));
  Post("no file name", UploadRequest(nullptr, 0));
  Post("the name ..", UploadRequest(".."));
  Post("the name .", UploadRequest("."));
  Post("a name that is a folder", UploadRequest(prefix + "dir/"));
  EXPECT_EQ(UploadsStartingWith(prefix), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(site.SiteFolder() + "/" + nul));
  EXPECT_EQ(Listing(site.SettingsFolder()), settingsBefore);
}

TEST_F(HostileUpload, ALinkInTheUploadFolderIsNotFollowed) {
  const std::string link = prefix + "link";
  const std::string canary = site.CanaryFolder() + "/canary.htm";
  ASSERT_EQ(::symlink(canary.c_str(), Upload(link).c_str()), 0);
  Post("a name that is a link to the canary", UploadRequest(link));
  EXPECT_EQ(zeviq_test::ReadFile(canary), site.Marker());
  EXPECT_TRUE(fs::is_symlink(Upload(link)));
}

}  // namespace

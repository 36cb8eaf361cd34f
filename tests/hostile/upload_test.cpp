// Multipart uploads with hostile file names, posted to the real extension library inside the
// real server: a file is only ever written into the upload folder, under its base name, never
// under a name the server runs, and not at all while the upload folder is served.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "hostile_rows.h"
#include "hostile_support.h"
#include "proc_stat.h"
#include "small_file_system.h"
#include "spawned_program.h"

namespace {

namespace fs = std::filesystem;
using hostile::Expect;
using hostile::HeldConnection;
using hostile::HostileSite;
using zeviq_test::CpuSeconds;
using zeviq_test::ProgramRun;
using zeviq_test::RunProgram;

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
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string UploadRequest(const std::string& fileName) {
  return UploadRequest(fileName.c_str(), fileName.size());
}

// One part of a multipart post: a text part, or a file part when it has a file name.
struct PostedPart {
  std::string name;
  std::string data;
  std::optional<std::string> fileName = std::nullopt;
};

std::string MultipartRequest(const std::string& target, const std::vector<PostedPart>& parts) {
  std::string body;
  for (const PostedPart& part : parts) {
    body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
    if (part.fileName) body += "; filename=\"" + *part.fileName + "\"\r\nContent-Type: text/plain";
    body += "\r\n\r\n" + part.data + "\r\n";
  }
  body += "--XyZ--\r\n";
  std::string head = "POST " + target + " HTTP/1.0\r\n";
  head += "Content-Type: multipart/form-data; boundary=XyZ\r\n";
  return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Posts file parts to the extension as Python's requests does, from the source address
// given: files=[(field, (name, data))], with the part's Content-Type as a third entry where
// one is given. Prints the answer's status and Content-Type, and whether it is a page.
// Arguments: port, source address, then field, file name, data file, type for each part.
constexpr const char* kRequestsClient = R"(
import sys
import requests
from requests.adapters import HTTPAdapter

port, source, *parts = sys.argv[1:]


class FromAddress(HTTPAdapter):
    def init_poolmanager(self, *args, **kwargs):
        kwargs["source_address"] = (source, 0)
        super().init_poolmanager(*args, **kwargs)


files = []
for i in range(0, len(parts), 4):
    field, name, path, part_type = parts[i:i + 4]
    with open(path, "rb") as data_file:
        data = data_file.read()
    files.append((field, (name, data, part_type) if part_type else (name, data)))
session = requests.Session()
session.mount("http://", FromAddress())
answer = session.post("http://127.0.0.1:%s/MorvenWebDev_App01.dll" % port, files=files,
                      timeout=60)
print(answer.status_code, answer.headers.get("Content-Type"))
print(b'<HTML id="' in answer.content)
)";

// size bytes of every value, with a content-type line and a blank line again and again, so
// that data which looks like a part's header block is seen to be kept.
std::string ClientData(std::size_t size, unsigned seed) {
  const std::string header = "\r\nContent-Type: text/plain\r\n\r\n";
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  for (std::size_t at = seed; at + header.size() <= size; at += 997)
    data.replace(at, header.size(), header);
  return data;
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

// The names of the upload folder's entries, byte for byte, that hold part.
std::set<std::string> UploadsContaining(const std::string& part) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(build_config::kUploadDir)) {
    std::string name = entry.path().filename().string();
    if (name.find(part) != std::string::npos) names.insert(name);
  }
  return names;
}

std::set<std::string> UploadsStartingWith(const std::string& prefix) {
  std::set<std::string> names;
  for (const std::string& name : UploadsContaining(prefix))
    if (name.starts_with(prefix)) names.insert(name);
  return names;
}

class HostileUpload : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.Start()) << site.Server().Output();
    token = hostile::RandomHex(12);
    prefix = "hostile-" + token + "-";
  }
  void TearDown() override {
    for (const std::string& name : UploadsContaining(token))
      ::unlink((std::string(build_config::kUploadDir) + name).c_str());
  }
  void Post(const std::string& label, const std::string& request) {
    hostile::RunRow(site, {label, request, Expect::kExtensionPage});
  }
  std::string Upload(const std::string& name) const {
    return std::string(build_config::kUploadDir) + name;
  }
  HostileSite site;
  // In the name of every file a test uploads, so that it is found and removed afterwards.
  std::string token;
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
  // Longer than any path a client holds, in ASCII and in Big5.
  std::string longName = prefix + "long-";
  longName += std::string(32768 - longName.size(), 'a');
  std::string longBig5 = prefix + "long-big5-";
  while (longBig5.size() <= 32767) longBig5 += "\xA4\x40";
  Post("a NUL in the name", UploadRequest(withNul.c_str(), withNul.size()));
  Post("a name of 32,768 bytes", UploadRequest(longName));
  Post("a name of 32,768 bytes in Big5", UploadRequest(longBig5));
  Post("an empty name", UploadRequest(""));
  Post("no file name", UploadRequest(nullptr, 0));
  Post("the name ..", UploadRequest(".."));
  Post("the name .", UploadRequest("."));
  Post("a name that is a folder", UploadRequest(prefix + "dir/"));
  EXPECT_EQ(UploadsStartingWith(prefix), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(site.SiteFolder() + "/" + nul));
  EXPECT_EQ(Listing(site.SettingsFolder()), settingsBefore);
}

TEST_F(HostileUpload, ClientFileNamesAreSavedUnderTheirCharactersInUtf8) {
  // The pages are Big5 text, so browsers post file names in Big5 as the web writes it (the
  // bytes Chromium sends); scripts post UTF-8.
  // Each name is the client's bytes around a tag of the row (ASCII, after a whole character)
  // before its extension, so that whatever the server saves is found by the tag.
  struct NameRow {
    const char* label;
    std::string clientStem;
    std::string savedStem;
  };
  const NameRow rows[] = {
      {"a name in code page 950", "\xB3\xF8\xA7\x69 2024", "報告 2024"},
      {"a second byte 0x5C in code page 950", "\xA5\x5C\xBD\xD2", "功課"},
      {"a Windows path in code page 950", "C:\\\xB8\xEA\xAE\xC6\\\xB3\x5C\xA5\x69", "許可"},
      {"a pair without a character, second byte 0x5C", "\x81\x5Cx", "__x"},
      {"Hong Kong characters", "\xFA\xC0\xC2\xD7", "滙豐"},
      {"a Hong Kong character after others", "\xA7\xF5\xB9\xC5\xFB\xDF", "李嘉峯"},
      {"hiragana", "\xC7\x59\xC7\x70\xC6\xF2\xC7\x51", "ひらがな"},
      {"Cyrillic", "\xC8\x41\xC8\x64\xC8\x67\xC8\x60\xC8\x57\xC8\x55", "Москва"},
      {"ideographs, an iteration mark and kana", "\xA6\xF5\xC6\xE0\xA4\xEC\xC6\xFB\xC7\x7A",
       "佐々木さん"},
      {"a Latin letter", "S\xC8\xFBren", "Søren"},
      {"a second byte 0x5C of a Hong Kong character", "\xFA\x5Cx", "\xF0\xA3\x98\x80x"},
      {"bytes that decode in neither", "\x80\xFF", "__"},
      {"a name in UTF-8", "報告 2024", "報告 2024"},
      {"a Windows path in UTF-8", "D:\\文件\\功課", "功課"},
      {"a Windows path in ASCII", "C:\\Users\\me\\report", "report"},
  };
  std::set<std::string> allSaved;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const NameRow& row = rows[i];
    const std::string tag = "-" + token + "-" + std::to_string(i) + "-";
    const std::string data = kData + std::to_string(i);
    Post(row.label,
         MultipartRequest("/MorvenWebDev_App01.dll", {{"f", data, row.clientStem + tag + ".txt"}}));
    const std::string saved = row.savedStem + tag + ".txt";
    EXPECT_EQ(UploadsContaining(tag), std::set<std::string>{saved}) << row.label;
    EXPECT_EQ(zeviq_test::ReadFile(Upload(saved)), data) << row.label;
    allSaved.insert(saved);
  }
  EXPECT_EQ(UploadsContaining(token), allSaved);
}

TEST_F(HostileUpload, FilePartsFromPythonRequestsAreSavedByteForByte) {
  // requests writes no Content-Type line for a file given as (name, data).
  struct File {
    std::string field, name, data, type;
  };
  struct Row {
    const char* label;
    std::vector<File> files;
  };
  const Row rows[] = {
      {"5 KB without a Content-Type line",
       {{"f", prefix + "small.bin", ClientData(5 * 1024, 1), ""}}},
      {"1 MB without a Content-Type line, through the temporary file",
       {{"f", prefix + "large.bin", ClientData(1 << 20, 2), ""}}},
      {"two file parts where only the second has a Content-Type line",
       {{"a", prefix + "first.txt", ClientData(3000, 3), ""},
        {"b", prefix + "second.txt", ClientData(4000, 4), "text/plain"}}},
  };
  zeviq_test::TempFolder sources;
  std::set<std::string> saved;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<std::string> arguments = {"/usr/bin/python3", "-c", kRequestsClient,
                                          std::to_string(site.Port()),
                                          hostile::NextSourceAddress()};
    for (const File& file : row.files) {
      const std::string path = sources.Path() + "/" + file.name;
      zeviq_test::WriteFile(path, file.data);
      arguments.insert(arguments.end(), {file.field, file.name, path, file.type});
      saved.insert(file.name);
    }
    ProgramRun run = RunProgram(arguments, std::chrono::seconds(60));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "200 text/html; charset=big5\nTrue\n");
    for (const File& file : row.files) {
      const std::string got = zeviq_test::ReadFile(Upload(file.name));
      EXPECT_TRUE(got == file.data)
          << file.name << ": " << got.size() << " bytes saved of " << file.data.size();
    }
    EXPECT_EQ(UploadsStartingWith(prefix), saved);
  }
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST_F(HostileUpload, ALongNameIsSavedCutToFitKeepingItsExtension) {
  // 90 Big5 characters: 180 bytes as sent, 270 in UTF-8. Each name begins with the test's
  // prefix, which the cut keeps.
  const std::string big5[] = {"\xA7\xF5", "\xB9\xC5", "\xFB\xDF", "\xFA\xC0", "\xC2\xD7"};
  const std::string utf8[] = {"李", "嘉", "峯", "滙", "豐"};
  std::string clientBig5 = prefix;
  std::string savedBig5 = prefix;
  for (int i = 0; i < 90; ++i) {
    clientBig5 += big5[i % 5];
    if (savedBig5.size() + 3 <= 251) savedBig5 += utf8[i % 5];
  }
  const std::string ascii = prefix + std::string(300 - prefix.size(), 'a');
  const struct {
    const char* label;
    std::string client;
    std::string saved;
  } rows[] = {
      {"90 Big5 characters", clientBig5 + ".txt", savedBig5 + ".txt"},
      {"300 ASCII characters", ascii + ".txt", ascii.substr(0, 251) + ".txt"},
  };
  std::set<std::string> allSaved;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string data = kData + std::to_string(i);
    Post(rows[i].label, MultipartRequest("/MorvenWebDev_App01.dll", {{"f", data, rows[i].client}}));
    EXPECT_LE(rows[i].saved.size(), 255u);
    EXPECT_EQ(zeviq_test::ReadFile(Upload(rows[i].saved)), data) << rows[i].label;
    allSaved.insert(rows[i].saved);
  }
  EXPECT_EQ(UploadsStartingWith(prefix), allSaved);
}

TEST_F(HostileUpload, ALongClientFileNameCostsWhatAnAsciiOneCosts) {
  // 24 MiB names, which the extension reads inside its one request slot: Big5 pairs and
  // bytes that decode in none cost at most twice what ASCII costs. Each is the least of three
  // posts, so that a stray tick of other work does not count.
  const std::size_t size = 24u << 20;
  std::string big5;
  big5.reserve(size);
  while (big5.size() < size) big5 += "\xA4\x40";
  const struct {
    const char* label;
    std::string name;
  } rows[] = {
      {"ASCII", std::string(size, 'a')},
      {"Big5 pairs", big5},
      {"0xFF bytes", std::string(size, '\xFF')},
  };
  double cost[std::size(rows)];
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string request = UploadRequest(rows[i].name);
    cost[i] = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
      zeviq_test::RawClientOptions options;
      options.sourceAddress = hostile::NextSourceAddress();
      options.bound = std::chrono::seconds(60);
      const double before = CpuSeconds(site.Pid());
      zeviq_test::RawReply reply = zeviq_test::Exchange(site.Port(), request, options);
      cost[i] = std::min(cost[i], CpuSeconds(site.Pid()) - before);
      ASSERT_TRUE(reply.closed) << rows[i].label;
      ASSERT_TRUE(reply.bytes.starts_with("HTTP/1.0 200 OK\r\n")) << rows[i].label;
    }
    std::cout << rows[i].label << ": " << cost[i] << " s of server CPU\n";
  }
  // A clock tick of slack, for a cost of a few ticks.
  const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (std::size_t i = 1; i < std::size(rows); ++i)
    EXPECT_LE(cost[i], 2 * cost[0] + tick) << rows[i].label << " vs ASCII " << cost[0];
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST_F(HostileUpload, ALinkInTheUploadFolderIsNotFollowed) {
  const std::string link = prefix + "link";
  const std::string canary = site.CanaryFolder() + "/canary.htm";
  ASSERT_EQ(::symlink(canary.c_str(), Upload(link).c_str()), 0);
  Post("a name that is a link to the canary", UploadRequest(link));
  EXPECT_EQ(zeviq_test::ReadFile(canary), site.Marker());
  EXPECT_TRUE(fs::is_symlink(Upload(link)));
}

TEST_F(HostileUpload, NamesTheServerWouldRunAreNeverSaved) {
  for (const char* name :
       {"evil.dll", "EVIL.DLL", "evil.Dll", "x.php", "x.PHP4", "x.phps", "x.Php5", ".dll"})
    Post(std::string("the name ") + name, UploadRequest(prefix + name));
  Post("a runnable name behind a folder", UploadRequest("C:\\www\\" + prefix + "win.DLL"));
  // Names that only look like them are saved.
  const std::vector<std::string> saved = {prefix + "x.dll.txt", prefix + "x.php3", prefix + "x.dl",
                                          prefix + "xdll"};
  for (const std::string& name : saved) Post("the name " + name, UploadRequest(name));
  // Runnable files ahead of a plain one: each is left out and the parse goes on.
  Post("two runnable files, then a plain one",
       MultipartRequest("/MorvenWebDev_App01.dll", {{"a", "code", prefix + "first.dll"},
                                                    {"b", "<?php", prefix + "second.php"},
                                                    {"c", kData, prefix + "after.txt"}}));

  std::set<std::string> expected(saved.begin(), saved.end());
  expected.insert(prefix + "after.txt");
  EXPECT_EQ(UploadsStartingWith(prefix), expected);
  EXPECT_EQ(zeviq_test::ReadFile(Upload(prefix + "after.txt")), kData);
}

TEST_F(HostileUpload, ABodyOfManyPartsIsReadToItsEnd) {
  // About 4 MiB of one-line text parts, then a file: the file is saved only when the parse
  // got through every part, within the exchange's bound.
  std::vector<PostedPart> parts;
  for (int i = 0; i < 60000; ++i)
    parts.push_back({"f" + std::to_string(i), "v" + std::to_string(i)});
  parts.push_back({"up", kData, prefix + "many.txt"});
  Post("60000 text parts and a file", MultipartRequest("/MorvenWebDev_App01.dll", parts));
  EXPECT_EQ(zeviq_test::ReadFile(Upload(prefix + "many.txt")), kData);
}

TEST_F(HostileUpload, ALineEndOnTheLastByteOfTheFirstReceiveIsKept) {
  // A text file of 40,000 bytes in lines of 80 whose line end falls on byte 16,384 of the
  // request, where the server's first receive ends.
  const std::size_t kFirstReceive = 16384;
  const std::string name = prefix + "lines.txt";
  std::string text(40000, 'a');
  const std::string probe = MultipartRequest("/MorvenWebDev_App01.dll", {{"f", text, name}});
  const std::size_t textAt = probe.find(text);
  for (std::size_t end = (kFirstReceive - textAt) % 80 + 80; end <= text.size(); end += 80) {
    text[end - 2] = '\r';
    text[end - 1] = '\n';
  }
  const std::string request = MultipartRequest("/MorvenWebDev_App01.dll", {{"f", text, name}});
  ASSERT_EQ(request.size(), probe.size());
  ASSERT_EQ(request.substr(kFirstReceive - 2, 2), "\r\n");

  // The first receive is sent on its own, so that it ends on that line end.
  HeldConnection client(site.Port(), {.sourceAddress = hostile::NextSourceAddress()});
  ASSERT_TRUE(client.Send(request.substr(0, kFirstReceive)));
  ASSERT_TRUE(client.Send(request.substr(kFirstReceive)));
  // The connection stays open: the answer must come without the client's end.
  std::string answer;
  EXPECT_TRUE(client.ReadToEnd(answer, std::chrono::seconds(30)));
  EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK\r\n")) << answer.substr(0, 200);
  EXPECT_NE(answer.find("<HTML id=\""), std::string::npos) << answer.substr(0, 200);
  client.Close();
  EXPECT_TRUE(zeviq_test::ReadFile(Upload(name)) == text) << "the saved file differs";
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST_F(HostileUpload, OnlyTheFirstHundredFilePartsSaveAFile) {
  // 105 file parts, then the event fields: an event the application does not know gets the
  // framework's banner page, so the answer shows that the parts after the files were read.
  const int fileParts = 105;
  std::vector<PostedPart> parts = {{"before", "a field"}};
  std::set<std::string> saved;
  for (int i = 0; i < fileParts; ++i) {
    std::string name = prefix + "part" + std::to_string(i) + ".txt";
    parts.push_back({"f" + std::to_string(i), kData + std::to_string(i), name});
    if (i < 100) saved.insert(name);
  }
  parts.push_back({"EventName", "NOACTION"});
  parts.push_back({"EventSend", "someone"});
  zeviq_test::RawClientOptions options;
  options.sourceAddress = hostile::NextSourceAddress();
  zeviq_test::RawReply reply = zeviq_test::Exchange(
      site.Port(), MultipartRequest("/MorvenWebDev_App01.dll", parts), options);
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(hostile::BodyOf(reply.bytes), "<HTML><H5>Morven Web Application Framework V1.0</HTML>");
  EXPECT_EQ(UploadsStartingWith(prefix), saved);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(zeviq_test::ReadFile(Upload(prefix + "part" + std::to_string(i) + ".txt")),
              kData + std::to_string(i));
  EXPECT_EQ(site.CheckServerSound(), "");
}

// A main page in a folder of the row's choice: a copy of the extension library, and the
// "HttpPort.txt" that names the server's port, since the main page's folder is the settings
// folder. At the end the copy is gone and the folder's settings files are as they were.
class MainPageIn {
 public:
  MainPageIn(const std::string& folder, const std::string& name, uint16_t port)
      : folder_(folder), path_(folder + "/" + name) {
    for (const char* file : kSettingsFiles) {
      std::string settings = folder_ + "/" + file;
      if (fs::exists(settings)) before_.push_back({file, zeviq_test::ReadFile(settings)});
    }
    fs::copy_file(EXTENSION_LIBRARY, path_, fs::copy_options::overwrite_existing);
    zeviq_test::WriteFile(folder_ + "/HttpPort.txt", "HttpPort=" + std::to_string(port) + "\r\n");
  }
  ~MainPageIn() {
    std::error_code ignored;
    fs::remove(path_, ignored);
    for (const char* file : kSettingsFiles) fs::remove(folder_ + "/" + file, ignored);
    for (const auto& [file, bytes] : before_) zeviq_test::WriteFile(folder_ + "/" + file, bytes);
  }
  MainPageIn(const MainPageIn&) = delete;
  MainPageIn& operator=(const MainPageIn&) = delete;
  const std::string& Path() const { return path_; }

 private:
  static constexpr const char* kSettingsFiles[] = {
      "HttpPort.txt", "FilterIP.txt", "SrvSupportFiles.txt", "HakerFileLis.txt", "HakerLis.txt"};
  std::string folder_;
  std::string path_;
  std::vector<std::pair<std::string, std::string>> before_;
};

TEST(UploadFolderServed, NothingIsSavedWhileTheMainPagesFolderHoldsTheUploadFolder) {
  const std::string uploads = fs::canonical(build_config::kUploadDir).string();
  const std::string prefix = "served-" + hostile::RandomHex(12) + "-";
  zeviq_test::TempFolder elsewhere;
  struct Row {
    std::string label;
    std::string mainPageFolder;
    bool saves;
  };
  const Row rows[] = {
      {"the main page's folder holds the upload folder", fs::path(uploads).parent_path(), false},
      {"the upload folder is the main page's folder", uploads, false},
      {"the main page's folder lies elsewhere", elsewhere.Path(), true},
  };
  // The event fields come from the multipart parts: an event the application does not know
  // gets the framework's banner page, so the answer shows that the fields were still read.
  // The runnable upload is a working extension library.
  const std::string request =
      MultipartRequest("/", {{"EventName", "NOACTION"},
                             {"EventSend", "someone"},
                             {"f", kData, prefix + "plain.txt"},
                             {"g", zeviq_test::ReadFile(EXTENSION_LIBRARY), prefix + "evil.dll"}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    zeviq_test::ServerProcess server;
    MainPageIn mainPage(row.mainPageFolder, prefix + "main.dll", server.Port());
    ASSERT_TRUE(server.Start({mainPage.Path()})) << server.Output();
    zeviq_test::RawClientOptions options;
    options.sourceAddress = hostile::NextSourceAddress();
    zeviq_test::RawReply reply = zeviq_test::Exchange(server.Port(), request, options);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(hostile::BodyOf(reply.bytes),
              "<HTML><H5>Morven Web Application Framework V1.0</HTML>");
    // The library would be run by a request for it, had it been saved: it would answer with
    // its home page. No file of that name exists, and the special pages neither, so the
    // connection closes without a byte.
    zeviq_test::RawReply runnable = zeviq_test::Exchange(
        server.Port(), zeviq_test::GetRequest("/upload/" + prefix + "evil.dll"), options);
    EXPECT_TRUE(runnable.closed);
    EXPECT_EQ(runnable.bytes, "");
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(fs::exists(uploads + "/" + prefix + "plain.txt"), row.saves);
    EXPECT_FALSE(fs::exists(uploads + "/" + prefix + "evil.dll"));
    std::error_code ignored;
    for (const char* name : {"plain.txt", "evil.dll"})
      fs::remove(uploads + "/" + prefix + name, ignored);
  }
}

// The upload folder on a small tmpfs of this test's own (mounted over the build's upload folder
// in a mount namespace that no other test sees): a save that does not fit keeps the earlier
// file byte for byte, leaves no other file, and its page says why; one that fits replaces it
// whole. The temporary folder stays the system's, or shares the upload folder's file system.
class UploadOnASmallDisk : public testing::Test {
 protected:
  // Why the test must be skipped, or empty.
  std::string Mount(uint64_t bytes, bool temporaryFolderToo) {
    if (std::string why = zeviq_test::EnterPrivateMounts(); !why.empty()) return "Skipped: " + why;
    disk = std::make_unique<zeviq_test::SmallFileSystem>(build_config::kUploadDir, bytes);
    if (!disk->Mounted()) return "Skipped: " + disk->WhyNot();
    if (temporaryFolderToo) {
      // A folder of its own on the same file system: the program keeps files of its own there.
      const std::string temporary = disk->Path() + "tmp";
      if (::mkdir(temporary.c_str(), 0700) != 0) return "cannot make " + temporary;
      site.Server().AddEnvironment("TMPDIR=" + temporary);
    }
    if (!site.Start()) return "the server did not start: " + site.Server().Output();
    return {};
  }
  std::string Upload(const std::string& data) const {
    return MultipartRequest("/MorvenWebDev_App01.dll",
                            {{"f", data, std::string("C:\\dir\\report.bin")}, {"z", "9"}});
  }
  static std::string SaveFailedPage(const std::string& reason) {
    return zeviq_test::ExceptionPage("Cannot save the upload \"report.bin\": " + reason);
  }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(build_config::kUploadDir))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::unique_ptr<zeviq_test::SmallFileSystem> disk;  // declared first: unmounted last
  HostileSite site;
};

TEST_F(UploadOnASmallDisk, ASaveThatDoesNotFitKeepsTheEarlierFile) {
  struct Disk {
    const char* what;
    uint64_t bytes;
    bool temporaryFolderToo;
    std::size_t tooLarge;
  };
  const Disk disks[] = {
      {"the upload folder on 4 MiB", 4u << 20, false, 6000000},
      {"the temporary and the upload folder on 16 MiB", 16u << 20, true, 9000000},
  };
  for (const Disk& d : disks) {
    SCOPED_TRACE(d.what);
    if (std::string why = Mount(d.bytes, d.temporaryFolderToo); !why.empty()) {
      if (why.starts_with("Skipped: ")) GTEST_SKIP() << why;
      FAIL() << why;
    }
    struct Step {
      std::size_t size;
      bool saved;
    };
    const Step steps[] = {{1000000, true}, {d.tooLarge, false}, {2000000, true}};
    std::string kept;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.size);
      const std::string data = ClientData(step.size, static_cast<unsigned>(step.size % 977));
      zeviq_test::RawReply reply = zeviq_test::Exchange(site.Port(), Upload(data));
      if (step.saved) {
        hostile::CheckAnswer(site, {"a save that fits", "", Expect::kExtensionPage}, reply);
        kept = data;
      } else {
        EXPECT_EQ(reply.bytes, SaveFailedPage("No space left on device"));
      }
      EXPECT_TRUE(zeviq_test::ReadFile(build_config::kUploadDir + std::string("report.bin")) ==
                  kept);
      std::set<std::string> entries = {"report.bin"};
      if (d.temporaryFolderToo) entries.insert("tmp");
      EXPECT_EQ(Entries(), entries);
      EXPECT_EQ(site.CheckServerSound(), "");
    }
    site.Server().Stop();
    disk.reset();
  }
}

// Two clients that upload one name at once leave one whole file: the one or the other.
TEST_F(UploadOnASmallDisk, TwoUploadsOfOneNameAtOnceLeaveOneWholeFile) {
  if (std::string why = Mount(64u << 20, false); !why.empty()) {
    if (why.starts_with("Skipped: ")) GTEST_SKIP() << why;
    FAIL() << why;
  }
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const std::string first = ClientData(3000000, 1 + round), second = ClientData(3000001, 2);
    std::vector<zeviq_test::RawReply> replies(2);
    std::thread a([&] { replies[0] = zeviq_test::Exchange(site.Port(), Upload(first)); });
    std::thread b([&] { replies[1] = zeviq_test::Exchange(site.Port(), Upload(second)); });
    a.join();
    b.join();
    for (const zeviq_test::RawReply& reply : replies)
      hostile::CheckAnswer(site, {"one of two uploads", "", Expect::kExtensionPage}, reply);
    const std::string saved =
        zeviq_test::ReadFile(build_config::kUploadDir + std::string("report.bin"));
    EXPECT_TRUE(saved == first || saved == second) << saved.size() << " bytes";
    EXPECT_EQ(Entries(), std::set<std::string>{"report.bin"});
  }
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace

// Request bodies sent to the demonstration library as the main page of the real server: a
// client that announces a body and then sends nothing holds up no other client; a tiny first
// piece does not make the library read byte by byte; many long bodies on their way at once
// wait in unnamed temporary files, not in memory, and are saved byte for byte; a body the
// temporary folder cannot take gets the exception page naming the cause; a body announced
// over 64 MiB is refused unread with the library's exception page.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "build_config.h"
#include "hostile_support.h"

namespace {

namespace fs = std::filesystem;
using hostile::HeldConnection;
using hostile::HostileSite;
using zeviq_test::RawClientOptions;
using zeviq_test::RawReply;

std::vector<std::string> TasksOf(pid_t pid) {
  std::vector<std::string> tasks;
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') tasks.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
  }
  return tasks;
}

// Whether a thread of the process is blocked in a receive of exactly size bytes. The library
// asks ReadClient for all that is missing, up to 64 KiB; the tests choose a size that no
// other receive of the server asks for.
bool AThreadReceives(pid_t pid, unsigned long size) {
  for (const std::string& task : TasksOf(pid)) {
    std::ifstream file(task + "/syscall");
    long number = -1;
    std::string socket, buffer, length;
    if (!(file >> number >> socket >> buffer >> length) || number != SYS_recvfrom) continue;
    if (std::stoul(length, nullptr, 16) == size) return true;
  }
  return false;
}

// The resident memory of the process in KiB.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The id of the page an answer carries, or the whole answer when it carries no page.
std::string PageIdOf(const RawReply& reply) {
  const std::string head = "\r\n\r\n<HTML id=\"";
  std::size_t at = reply.bytes.find(head);
  if (at == std::string::npos) return reply.bytes;
  at += head.size();
  return reply.bytes.substr(at, reply.bytes.find('"', at) - at);
}

// A POST of the main page; contentLength is the whole header line.
std::string Post(const std::string& contentLength, const std::string& headers,
                 const std::string& body) {
  return "POST / HTTP/1.0\r\n" + headers + contentLength + "\r\n\r\n" + body;
}

std::string ContentLength(std::size_t size) { return "Content-Length: " + std::to_string(size); }

// What the hidden event form posts for a click on a button of the home page.
std::string Click(const std::string& sender) {
  std::string body = "EventName=EVENT_OnBtnClick&EventSend=" + sender + "&EventDesc=";
  return Post(ContentLength(body.size()), "", body);
}

RawReply From(const HostileSite& site, const std::string& request, bool halfClose = true) {
  RawClientOptions options;
  options.sourceAddress = hostile::NextSourceAddress();
  options.halfClose = halfClose;
  return zeviq_test::Exchange(site.Port(), request, options);
}

// A multipart post of one file part to the main page.
std::string UploadPost(const std::string& fileName, const std::string& data,
                       const std::string& moreParts = "") {
  std::string body =
      moreParts + "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + fileName +
      "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--XyZ--\r\n";
  return Post(ContentLength(body.size()), "Content-Type: multipart/form-data; boundary=XyZ\r\n",
              body);
}

std::size_t HeadLength(const std::string& request) { return request.find("\r\n\r\n") + 4; }

// Bytes of a file that differ from one seed to the next and from one place to the next.
std::string FileData(std::size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : data) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return data;
}

std::string ExceptionPage(const std::string& message) {
  return "HTTP/1.0 200 OK\r\n\r\n<html>\r\n   <head>\r\n      <title>ISAPI   ERROR</title>\r\n"
         "      <body>\r\n         <h2>Exception:" +
         message + "</h2>\r\n      </body>\r\n   </head>\r\n</html>\r\n";
}

class ExtensionBody : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  }
  HostileSite site;
};

TEST_F(ExtensionBody, AClientThatStopsSendingItsBodyHoldsUpNoOtherClient) {
  HeldConnection slow(site.Port());
  ASSERT_TRUE(slow.Send("POST / HTTP/1.0\r\nContent-Length: 60010\r\n\r\n0123456789"));
  // The library waits in ReadClient for the rest of the body.
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return AThreadReceives(site.Pid(), 60000); }));

  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "MainPage");
  EXPECT_EQ(PageIdOf(From(site, Click("MainPage_Adv_Html_Button2"))), "ResultPage");
  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "ResultPage");
  EXPECT_TRUE(AThreadReceives(site.Pid(), 60000)) << "the slow client is still waited for";

  // The client goes: its request ends with the ten bytes it sent, which carry no event.
  slow.Close();
  EXPECT_EQ(site.CheckServerSound(), "");
  EXPECT_FALSE(AThreadReceives(site.Pid(), 60000));
  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "ResultPage");
}

TEST_F(ExtensionBody, ABodyAnnouncedOverTheLimitIsRefusedUnreadAndSavesNothing) {
  ASSERT_EQ(PageIdOf(From(site, Click("MainPage_Adv_Html_Button2"))), "ResultPage");
  // A click that would show the registration page, and an upload: neither may take effect.
  const std::string upload = "refused-" + hostile::RandomHex(12) + ".txt";
  const std::string parts =
      "--XyZ\r\nContent-Disposition: form-data; name=\"EventName\"\r\n\r\nEVENT_OnBtnClick\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"EventSend\"\r\n\r\n"
      "MainPage_Adv_Html_Button1\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" +
      upload + "\"\r\nContent-Type: text/plain\r\n\r\nuploaded\r\n--XyZ--\r\n";
  const std::string multipart = "Content-Type: multipart/form-data; boundary=XyZ\r\n";
  // The server takes ten characters after the header's colon, the blank among them, so the
  // longest announced length goes without the blank.
  struct Row {
    std::string header;
    std::string announced;
  } rows[] = {{ContentLength((64u << 20) + 1), "67108865"},
              {"Content-Length:2000000000", "2000000000"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    // The connection stays open: the answer must come without the rest of the body.
    RawReply reply = From(site, Post(row.header, multipart, parts), false);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, ExceptionPage("Request body too large: " + row.announced +
                                         " bytes announced, the limit is 67108864 bytes (64 MiB)"));
  }
  const std::string saved = build_config::kUploadDir + upload;
  EXPECT_FALSE(zeviq_test::FileExists(saved));
  ::unlink(saved.c_str());
  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "ResultPage");

  // A body of exactly 64 MiB is read, up to where this client ends it.
  std::string click = "EventName=EVENT_OnBtnClick&EventSend=MainPage_Adv_Html_Button1&EventDesc=";
  EXPECT_EQ(PageIdOf(From(site, Post(ContentLength(64u << 20), "", click))), "CustDataRegPage");
  EXPECT_EQ(site.CheckServerSound(), "");
}

// The library asks for all that is missing (up to 64 KiB) even when the server preloaded one
// byte: reading in pieces of the first one's size would cost a call per byte.
TEST_F(ExtensionBody, ATinyFirstPieceIsFollowedByOneAskForAllThatIsMissing) {
  const std::string upload = "one-byte-first-" + hostile::RandomHex(12) + ".bin";
  const std::string data = FileData(50000, 7);
  const std::string request = UploadPost(upload, data);
  const std::size_t head = HeadLength(request);
  const std::size_t missing = request.size() - head - 1;
  ASSERT_LT(missing, 65536u);
  HeldConnection client(site.Port(), {hostile::NextSourceAddress()});
  ASSERT_TRUE(client.Send(request.substr(0, head + 1)));
  EXPECT_TRUE(zeviq_test::WaitFor([&] { return AThreadReceives(site.Pid(), missing); }));
  ASSERT_TRUE(client.Send(request.substr(head + 1)));
  RawReply reply;
  reply.closed = client.ReadToEnd(reply.bytes, std::chrono::seconds(30));
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(PageIdOf(reply), "MainPage");
  const std::string saved = build_config::kUploadDir + upload;
  EXPECT_TRUE(zeviq_test::ReadFile(saved) == data);
  ::unlink(saved.c_str());
  EXPECT_EQ(site.CheckServerSound(), "");
}

// The files the process holds open in folder that have no name there any more, by size.
std::vector<std::uintmax_t> UnnamedFileSizes(pid_t pid, const std::string& folder) {
  std::vector<std::uintmax_t> sizes;
  std::error_code error;
  fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code gone;  // a descriptor may close while it is looked at
    std::string target = fs::read_symlink(it->path(), gone).string();
    if (gone || target.rfind(folder + "/", 0) != 0 || !target.ends_with(" (deleted)")) continue;
    std::uintmax_t size = fs::file_size(it->path(), gone);
    if (!gone) sizes.push_back(size);
  }
  return sizes;
}

// Every name under the folder.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    names.insert(entry.path().string());
  return names;
}

// The server's temporary folder is one of the test's own; a write past a file-size limit
// then fails with EFBIG, as one to a full disk fails with ENOSPC, instead of raising the
// signal that would end the server (an ignored signal stays ignored in the program started).
class BodiesOnTheirWay : public testing::Test {
 protected:
  void SetUp() override {
    site.Server().AddEnvironment("TMPDIR=" + temporary.Path());
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    bool started = site.Start("MorvenWebDev_App01.dll");
    std::signal(SIGXFSZ, handler);
    ASSERT_TRUE(started) << site.Server().Output();
    folder = fs::canonical(temporary.Path()).string();
    namesAtStart = NamesIn(folder);  // the console's own runtime folder among them
    prefix = "on-their-way-" + hostile::RandomHex(12) + "-";
  }
  void TearDown() override {
    for (const fs::directory_entry& entry : fs::directory_iterator(build_config::kUploadDir))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path());
  }
  std::string Saved(const std::string& name) const { return build_config::kUploadDir + name; }

  zeviq_test::TempFolder temporary;
  HostileSite site;
  std::string folder;
  std::set<std::string> namesAtStart;
  std::string prefix;
};

TEST_F(BodiesOnTheirWay, ManyLongBodiesWaitInUnnamedFilesNotInMemoryAndAreSavedByteForByte) {
  constexpr int kClients = 24;
  constexpr std::size_t kFileBytes = 8u << 20;
  constexpr std::size_t kHeldBack = 100;  // each client keeps its last bytes until all have sent
  std::vector<std::string> data, requests;
  for (int i = 0; i < kClients; ++i) {
    data.push_back(FileData(kFileBytes, static_cast<uint32_t>(i)));
    requests.push_back(UploadPost(prefix + std::to_string(i), data.back()));
  }
  const long before = ResidentKiB(site.Pid());
  std::vector<HeldConnection> clients;
  std::vector<std::uintmax_t> waiting;
  std::size_t sent = 0;
  for (const std::string& request : requests) {
    clients.emplace_back(site.Port(), hostile::HeldOptions{hostile::NextSourceAddress()});
    ASSERT_TRUE(clients.back().Send(request.substr(0, request.size() - kHeldBack)));
    waiting.push_back(request.size() - HeadLength(request) - kHeldBack);
    sent += request.size();
  }
  // Every body but its last bytes has arrived, each in a file of its own that has no name.
  std::sort(waiting.begin(), waiting.end());
  ASSERT_TRUE(zeviq_test::WaitFor([&] {
    std::vector<std::uintmax_t> sizes = UnnamedFileSizes(site.Pid(), folder);
    std::sort(sizes.begin(), sizes.end());
    return sizes == waiting;
  })) << UnnamedFileSizes(site.Pid(), folder).size()
      << " files";
  const long grown = ResidentKiB(site.Pid()) - before;
  EXPECT_LT(grown, static_cast<long>(sent / 1024 / 4))
      << "KiB grown, of " << sent / 1024 << " sent";
  EXPECT_EQ(NamesIn(folder), namesAtStart);

  for (int i = 0; i < kClients; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(clients[i].Send(requests[i].substr(requests[i].size() - kHeldBack)));
    RawReply reply;
    reply.closed = clients[i].ReadToEnd(reply.bytes, std::chrono::seconds(60));
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(PageIdOf(reply), "MainPage");
  }
  for (int i = 0; i < kClients; ++i)
    EXPECT_TRUE(zeviq_test::ReadFile(Saved(prefix + std::to_string(i))) == data[i]) << i;
  EXPECT_TRUE(UnnamedFileSizes(site.Pid(), folder).empty());
  EXPECT_EQ(NamesIn(folder), namesAtStart);
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST_F(BodiesOnTheirWay, ABodyTheTemporaryFolderCannotTakeGetsTheExceptionPageNamingTheCause) {
  ASSERT_EQ(PageIdOf(From(site, Click("MainPage_Adv_Html_Button2"))), "ResultPage");
  rlimit limit{};
  ASSERT_EQ(::prlimit(site.Pid(), RLIMIT_FSIZE, nullptr, &limit), 0);
  limit.rlim_cur = 1u << 20;
  ASSERT_EQ(::prlimit(site.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);

  // A click that would show the registration page, and an upload: neither may take effect.
  const std::string click =
      "--XyZ\r\nContent-Disposition: form-data; name=\"EventName\"\r\n\r\nEVENT_OnBtnClick\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"EventSend\"\r\n\r\n"
      "MainPage_Adv_Html_Button1\r\n";
  const std::string upload = prefix + "full.bin";
  RawReply reply = From(site, UploadPost(upload, FileData(4u << 20, 3), click));
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(reply.bytes, ExceptionPage("Cannot write the request body in the temporary folder \"" +
                                       temporary.Path() + "\". File too large"));
  EXPECT_FALSE(zeviq_test::FileExists(Saved(upload)));
  EXPECT_TRUE(UnnamedFileSizes(site.Pid(), folder).empty());
  EXPECT_EQ(NamesIn(folder), namesAtStart);
  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "ResultPage");
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace

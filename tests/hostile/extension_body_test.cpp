// Request bodies sent to the demonstration library as the main page of the real server: a
// client that announces a body and then sends nothing holds up no other client; a tiny first
// piece does not make the library read byte by byte; many long bodies on their way at once
// wait in unnamed temporary files, not in memory, and are saved byte for byte; a body the
// temporary folder cannot take gets the exception page naming the cause; a body announced
// over 64 MiB is refused unread with the library's exception page; a body its client cuts
// short changes nothing; and the bodies on their way take a small temporary folder's room as
// their bytes come, leave a share of it free, and hold at most 256 MiB from one address.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "hostile_support.h"
#include "small_file_system.h"

namespace {

namespace fs = std::filesystem;
using hostile::HeldConnection;
using hostile::HostileSite;
using hostile::ResidentKiB;
using hostile::UnnamedFileSizes;
using zeviq_test::ExceptionPage;
using zeviq_test::FileData;
using zeviq_test::RawClientOptions;
using zeviq_test::RawReply;
using zeviq_test::SmallFileSystem;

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

// The id of the page an answer carries, or the whole answer when it carries no page.
std::string PageIdOf(const RawReply& reply) { return zeviq_test::PageIdOf(reply.bytes); }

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
  std::string body = zeviq_test::UploadBody(fileName, data, moreParts);
  return Post(ContentLength(body.size()), "Content-Type: multipart/form-data; boundary=XyZ\r\n",
              body);
}

std::size_t HeadLength(const std::string& request) { return request.find("\r\n\r\n") + 4; }

// A text file of lines that end in CR LF, different from one seed to the next.
std::string TextData(std::size_t size, uint32_t seed) {
  std::string text = FileData(size, seed);
  for (std::size_t i = 0; i < size; ++i) {
    const auto letter = static_cast<unsigned char>(text[i]) % 26;
    text[i] = i % 64 == 62 ? '\r' : i % 64 == 63 ? '\n' : static_cast<char>('a' + letter);
  }
  return text;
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

  // The client goes: its request ends with the exception page of a body cut short.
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

  // A body of exactly 64 MiB is read, up to where this client ends it: it is cut short.
  std::string click = "EventName=EVENT_OnBtnClick&EventSend=MainPage_Adv_Html_Button1&EventDesc=";
  EXPECT_EQ(From(site, Post(ContentLength(64u << 20), "", click)).bytes,
            ExceptionPage("Request body cut short: " + std::to_string(click.size()) +
                          " of 67108864 announced bytes came"));
  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "ResultPage");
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

// A client that ends its body early, by closing its side or by a reset, changes nothing: the
// body is not parsed, so the file saved before under the same name stays byte for byte and
// the event fields that came before the cut run no event.
TEST_F(ExtensionBody, AnUploadCutShortChangesNothing) {
  enum class End { kClose, kReset };
  struct Row {
    const char* why;
    std::size_t fileBytes;
    End end;
  } rows[] = {
      {"in memory, the client closes", 52000, End::kClose},
      {"in memory, the client resets", 52000, End::kReset},
      {"in the temporary file, the client closes", 1268000, End::kClose},
      {"in the temporary file, the client resets", 1268000, End::kReset},
  };
  // A click that would show the result page, before the file part.
  const std::string click =
      "--XyZ\r\nContent-Disposition: form-data; name=\"EventName\"\r\n\r\nEVENT_OnBtnClick\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"EventSend\"\r\n\r\n"
      "MainPage_Adv_Html_Button2\r\n";
  ASSERT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "MainPage");
  uint32_t seed = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string name = "cut-" + hostile::RandomHex(12) + ".txt";
    const std::string saved = build_config::kUploadDir + name;
    const std::string first = TextData(row.fileBytes, seed++);
    From(site, UploadPost(name, first));
    ASSERT_TRUE(zeviq_test::ReadFile(saved) == first);

    const std::string request = UploadPost(name, TextData(row.fileBytes, seed++), click);
    const std::size_t head = HeadLength(request);
    const std::size_t body = request.size() - head;
    const std::size_t sent = body / 2;
    if (row.end == End::kClose) {
      EXPECT_EQ(From(site, request.substr(0, head + sent)).bytes,
                ExceptionPage("Request body cut short: " + std::to_string(sent) + " of " +
                              std::to_string(body) + " announced bytes came"));
    } else {
      HeldConnection client(site.Port(), {hostile::NextSourceAddress()});
      ASSERT_TRUE(client.Send(request.substr(0, head + sent)));
      // The library waits for the rest before the client goes.
      const unsigned long asked = std::min<std::size_t>(65536, body - sent);
      EXPECT_TRUE(zeviq_test::WaitFor([&] { return AThreadReceives(site.Pid(), asked); }));
      client.Reset();
    }
    EXPECT_EQ(site.CheckServerSound(), "");
    EXPECT_TRUE(zeviq_test::ReadFile(saved) == first);
    EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "MainPage");
    ::unlink(saved.c_str());
  }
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

// The share of a folder's file system in use, from 0 to 1.
double UsedShare(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0 || fs.f_blocks == 0) return 0;
  return static_cast<double>(fs.f_blocks - fs.f_bavail) / static_cast<double>(fs.f_blocks);
}

// Samples the share in use of a folder's file system until it is stopped.
class UsageSampler {
 public:
  explicit UsageSampler(const std::string& folder)
      : thread_([this, folder] {
          while (!stop_) {
            most_ = std::max(most_, UsedShare(folder));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~UsageSampler() { Stop(); }
  // The largest share seen.
  double Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return most_;
  }

 private:
  std::atomic<bool> stop_{false};
  double most_ = 0;
  std::thread thread_;
};

// Reads an exception page while the connection stays open, without the rest of the body:
// what the server does with the connection after its answer does not matter here.
std::string ReadExceptionPage(HeldConnection& client, std::chrono::milliseconds bound) {
  std::string kept;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!kept.ends_with("</html>\r\n")) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || client.ReadAtLeast(1, left, &kept) == 0) break;
  }
  return kept;
}

// The server's temporary folder is a small tmpfs of the test's own: the bodies on their way
// may fill neither it nor, from one address, more than their bound.
class BodiesInASmallFileSystem : public testing::Test {
 protected:
  void TearDown() override {
    for (const fs::directory_entry& entry : fs::directory_iterator(build_config::kUploadDir))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path());
  }
  // Mounts a tmpfs of this size and starts the server with it as its temporary folder; why
  // the test must be skipped, or empty.
  std::string Mount(uint64_t bytes) {
    temporary = std::make_unique<SmallFileSystem>(bytes);
    if (!temporary->Mounted()) return "Skipped: " + temporary->WhyNot();
    folder = fs::canonical(temporary->Path()).string();
    site.Server().AddEnvironment("TMPDIR=" + folder);
    return {};
  }
  std::string Saved(const std::string& name) const { return build_config::kUploadDir + name; }
  std::vector<std::uintmax_t> Unnamed() const { return UnnamedFileSizes(site.Pid(), folder); }

  std::string prefix = "small-folder-" + hostile::RandomHex(12) + "-";
  std::string folder;
  std::unique_ptr<SmallFileSystem> temporary;  // declared first: unmounted after the server
  HostileSite site;
};

// The figures of a folder-full exception page: the free space, what the other bodies held,
// the room the refused piece needed, that piece, what its body had written, and what it
// announced.
struct FolderFullFigures {
  uint64_t free = 0, held = 0, room = 0, piece = 0, written = 0, announced = 0;
};

// The figures of answer when it is the folder-full exception page for folder, whose file
// system keeps kept bytes free; nothing otherwise.
std::optional<FolderFullFigures> FolderFullOf(const std::string& answer, const std::string& folder,
                                              uint64_t kept) {
  const std::string page = ExceptionPage("\x01");
  const std::string before = page.substr(0, page.find('\x01')) +
                             "Cannot take the request body in the temporary folder \"" + folder +
                             "\": ";
  const std::string after = " announced, and " + std::to_string(kept) + " bytes must stay free" +
                            page.substr(page.find('\x01') + 1);
  if (!answer.starts_with(before) || !answer.ends_with(after)) return std::nullopt;
  FolderFullFigures f;
  if (std::sscanf(answer.substr(before.size()).c_str(),
                  "%" SCNu64 " bytes are free there, %" SCNu64
                  " bytes are held for other bodies on their way, %" SCNu64
                  " bytes are needed for the next %" SCNu64 " of this body after %" SCNu64
                  " of %" SCNu64,
                  &f.free, &f.held, &f.room, &f.piece, &f.written, &f.announced) != 6)
    return std::nullopt;
  return f;
}

// While one client holds half of an 8 MiB folder, a second body is taken piece by piece
// until its next piece would leave less than a tenth of the folder free: it is refused then,
// its file goes at once, and its client, which sends its whole body, reads the exception
// page to its end. A third body that fits is saved whole, and the folder never fills past 90%.
TEST_F(BodiesInASmallFileSystem, ABodyIsRefusedWhenItsNextPieceWouldFillTheFolder) {
  if (std::string why = Mount(8u << 20); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  UsageSampler usage(folder);
  constexpr std::size_t kHeldSent = 4u << 20;
  const std::string holderData = FileData(5u << 20, 1);
  const std::string holder = UploadPost(prefix + "holder", holderData);
  const std::size_t holderHead = HeadLength(holder);
  HeldConnection holding(site.Port(), {hostile::NextSourceAddress()});
  ASSERT_TRUE(holding.Send(holder.substr(0, holderHead + kHeldSent)));
  ASSERT_TRUE(
      zeviq_test::WaitFor([&] { return Unnamed() == std::vector<std::uintmax_t>{kHeldSent}; }));

  const std::string second = UploadPost(prefix + "second", FileData(4u << 20, 2));
  HeldConnection refused(site.Port(), {hostile::NextSourceAddress()});
  EXPECT_TRUE(refused.Send(second));  // all of it: what the server did not read, it drains
  RawReply answer;
  answer.closed = refused.ReadToEnd(answer.bytes, std::chrono::seconds(30));
  EXPECT_TRUE(answer.closed);
  std::optional<FolderFullFigures> figures = FolderFullOf(answer.bytes, folder, 838860);
  ASSERT_TRUE(figures) << answer.bytes;
  EXPECT_EQ(figures->announced, second.size() - HeadLength(second));
  EXPECT_EQ(figures->held, 0u);  // the holder waits with nothing taken beyond what it wrote
  EXPECT_LE(figures->piece, 64u << 10);
  EXPECT_GE(figures->room, figures->piece);
  EXPECT_LT(figures->free, figures->held + figures->room + 838860);
  EXPECT_GT(figures->written, 2u << 20);  // it was taken until the folder was nearly full
  EXPECT_EQ(Unnamed(), std::vector<std::uintmax_t>{kHeldSent});
  EXPECT_FALSE(zeviq_test::FileExists(Saved(prefix + "second")));

  const std::string third = FileData(1u << 20, 3);
  EXPECT_EQ(PageIdOf(From(site, UploadPost(prefix + "third", third))), "MainPage");
  EXPECT_TRUE(zeviq_test::ReadFile(Saved(prefix + "third")) == third);

  ASSERT_TRUE(holding.Send(holder.substr(holderHead + kHeldSent)));
  RawReply last;
  last.closed = holding.ReadToEnd(last.bytes, std::chrono::seconds(60));
  EXPECT_EQ(PageIdOf(last), "MainPage");
  EXPECT_TRUE(zeviq_test::ReadFile(Saved(prefix + "holder")) == holderData);
  EXPECT_LE(usage.Stop(), 0.9);
  EXPECT_TRUE(Unnamed().empty());
  EXPECT_EQ(site.CheckServerSound(), "");
}

// Six bodies of 1.5 MiB race for the room of an 8 MiB folder, each from an address of its
// own, each holding back its last bytes until all have sent the rest: no more than four fit
// beside the tenth that stays free. Each client reads either the page of a saved upload or
// the folder-full exception page, and the folder never fills past 90%.
TEST_F(BodiesInASmallFileSystem, BodiesRacingForTheLastRoomNeverFillTheFolder) {
  if (std::string why = Mount(8u << 20); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  constexpr int kRacers = 6;
  constexpr std::size_t kHeldBack = 100;
  std::vector<std::string> data, requests, answers(kRacers);
  std::vector<HeldConnection> racers;
  for (int i = 0; i < kRacers; ++i) {
    data.push_back(FileData(3u << 19, static_cast<uint32_t>(10 + i)));
    requests.push_back(UploadPost(prefix + std::to_string(i), data.back()));
    racers.emplace_back(site.Port(), hostile::HeldOptions{hostile::NextSourceAddress()});
  }
  UsageSampler usage(folder);
  std::barrier allSent(kRacers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRacers; ++i) {
    threads.emplace_back([&, i] {
      const std::string& request = requests[i];
      racers[i].Send(request.substr(0, request.size() - kHeldBack));
      allSent.arrive_and_wait();
      // A body refused on its way has its answer already; the others send their last bytes.
      if (racers[i].ReadAtLeast(1, std::chrono::milliseconds(300), &answers[i]) == 0)
        racers[i].Send(request.substr(request.size() - kHeldBack));
      racers[i].ReadToEnd(answers[i], std::chrono::seconds(60));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(usage.Stop(), 0.9);
  int saved = 0;
  for (int i = 0; i < kRacers; ++i) {
    SCOPED_TRACE(i);
    const bool refused = FolderFullOf(answers[i], folder, 838860).has_value();
    if (!refused) {
      EXPECT_EQ(PageIdOf(RawReply{true, true, answers[i]}), "MainPage");
      EXPECT_TRUE(zeviq_test::ReadFile(Saved(prefix + std::to_string(i))) == data[i]);
      ++saved;
    }
  }
  EXPECT_GE(saved, 1);
  EXPECT_LE(saved, 4);
  EXPECT_TRUE(Unnamed().empty());
  EXPECT_EQ(site.CheckServerSound(), "");
}

// Clients that announced all of the room the folder has for bodies and sent one byte each
// hold (almost) nothing of it: another address's uploads of 1 MiB and 20 MiB are saved while
// they wait, and the folder's room is theirs again once the waiting clients have gone.
TEST_F(BodiesInASmallFileSystem, ClientsThatAnnouncedAllTheRoomAndSentOneByteHoldUpNoUpload) {
  if (std::string why = Mount(256u << 20); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  // 240 MiB announced in all, more than the 230.4 MiB the folder may fill.
  const std::string head = Post(ContentLength(60u << 20), "", "");
  std::vector<HeldConnection> waiting;
  for (int i = 0; i < 4; ++i) {
    const std::string address = hostile::NextSourceAddress();
    waiting.emplace_back(site.Port(), hostile::HeldOptions{address});
    ASSERT_TRUE(waiting.back().Send(head + "b"));
  }
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return Unnamed() == std::vector<std::uintmax_t>(4, 1); }));

  for (std::size_t size : {std::size_t{1} << 20, std::size_t{20} << 20}) {
    SCOPED_TRACE(size);
    const std::string name = prefix + "honest-" + std::to_string(size);
    const std::string data = FileData(size, static_cast<uint32_t>(size));
    EXPECT_EQ(PageIdOf(From(site, UploadPost(name, data))), "MainPage");
    EXPECT_TRUE(zeviq_test::ReadFile(Saved(name)) == data);
  }
  EXPECT_EQ(Unnamed(), std::vector<std::uintmax_t>(4, 1));
  for (HeldConnection& client : waiting) client.Close();
  EXPECT_EQ(site.CheckServerSound(), "");
  EXPECT_TRUE(Unnamed().empty());
}

// Four bodies of 60 MiB on their way from one address fill its 256 MiB: a fifth is refused
// before its client sends it, while another address's upload is saved; once the four have
// gone (cut short), the address may send a long body again.
TEST_F(BodiesInASmallFileSystem, TheBodiesOnTheirWayFromOneAddressHoldAtMost256MiB) {
  if (std::string why = Mount(600u << 20); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  const std::string address = hostile::NextSourceAddress();
  const std::string head = Post(ContentLength(60u << 20), "", "");
  const std::string piece(1000, 'b');
  std::vector<HeldConnection> four;
  for (int i = 0; i < 4; ++i) {
    four.emplace_back(site.Port(), hostile::HeldOptions{address});
    ASSERT_TRUE(four.back().Send(head + piece));
  }
  ASSERT_TRUE(
      zeviq_test::WaitFor([&] { return Unnamed() == std::vector<std::uintmax_t>(4, 1000); }));

  HeldConnection fifth(site.Port(), {address});
  ASSERT_TRUE(fifth.Send(head + piece));
  EXPECT_EQ(ReadExceptionPage(fifth, std::chrono::seconds(30)),
            ExceptionPage("Too many request bodies on their way from " + address +
                          ": 314572800 bytes announced together, the bound is 268435456 bytes "
                          "(256 MiB)"));
  EXPECT_EQ(Unnamed().size(), 4u);
  fifth.Close();

  const std::string other = FileData(1u << 20, 4);
  EXPECT_EQ(PageIdOf(From(site, UploadPost(prefix + "other", other))), "MainPage");
  EXPECT_TRUE(zeviq_test::ReadFile(Saved(prefix + "other")) == other);

  for (HeldConnection& client : four) client.Close();
  EXPECT_EQ(site.CheckServerSound(), "");
  EXPECT_TRUE(Unnamed().empty());
  RawClientOptions options;
  options.sourceAddress = address;
  const std::string again = FileData(20u << 20, 5);
  EXPECT_EQ(
      PageIdOf(zeviq_test::Exchange(site.Port(), UploadPost(prefix + "again", again), options)),
      "MainPage");
  EXPECT_TRUE(zeviq_test::ReadFile(Saved(prefix + "again")) == again);
  EXPECT_EQ(site.CheckServerSound(), "");
}

// Uploads from addresses of their own that each fit a 16 MiB folder alone but not all
// together, sent equally fast (256 KiB to each in turn, each client from a thread of its own,
// since a client whose body waits for room blocks in its send): when the room runs out they
// do not all fail. In every run at least one is saved whole, every other gets the
// folder-full page, no unnamed file is left, and the server stays sound.
TEST_F(BodiesInASmallFileSystem, BodiesShortOfRoomAtOnceLeaveItToOneThatCanFinish) {
  if (std::string why = Mount(16u << 20); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  constexpr uint64_t kKept = 1677721;  // a tenth of 16 MiB
  constexpr std::size_t kRound = 256u << 10;
  constexpr int kRuns = 5;
  struct Row {
    int clients;
    std::size_t size;
  } rows[] = {{3, 10u << 20}, {4, 7u << 20}};
  for (const Row& row : rows) {
    for (int run = 0; run < kRuns; ++run) {
      const std::string label = std::to_string(row.clients) + "x" + std::to_string(row.size >> 20) +
                                "-" + std::to_string(run) + "-";
      SCOPED_TRACE(label);
      std::vector<std::string> data, requests, answers(row.clients);
      std::vector<HeldConnection> clients;
      for (int i = 0; i < row.clients; ++i) {
        data.push_back(FileData(row.size, static_cast<uint32_t>(100 * run + i)));
        requests.push_back(UploadPost(prefix + label + std::to_string(i), data.back()));
        clients.emplace_back(site.Port(), hostile::HeldOptions{hostile::NextSourceAddress()});
      }
      std::vector<std::atomic<bool>> answered(row.clients);
      std::barrier round(row.clients);
      std::vector<std::thread> threads;
      for (int i = 0; i < row.clients; ++i) {
        threads.emplace_back([&, i] {
          const std::string& request = requests[i];
          // A body refused on its way has its answer already: its client sends no more.
          for (std::size_t at = 0; at < request.size() && !answered[i]; at += kRound) {
            if (!clients[i].Send(request.substr(at, kRound))) break;
            round.arrive_and_wait();
          }
          round.arrive_and_drop();
        });
        threads.emplace_back([&, i] {
          std::string& kept = answers[i];
          if (clients[i].ReadAtLeast(1, std::chrono::seconds(60), &kept) > 0) answered[i] = true;
          // A saved upload's page ends where the server closes; the exception page is read
          // to its end, however long the server drains what its client sent.
          while (!kept.ends_with("</html>\r\n") &&
                 clients[i].ReadAtLeast(1, std::chrono::seconds(30), &kept) > 0) {
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      int saved = 0;
      for (int i = 0; i < row.clients; ++i) {
        SCOPED_TRACE(i);
        if (FolderFullOf(answers[i], folder, kKept)) continue;
        EXPECT_EQ(PageIdOf(RawReply{true, true, answers[i]}), "MainPage");
        EXPECT_TRUE(zeviq_test::ReadFile(Saved(prefix + label + std::to_string(i))) == data[i]);
        ++saved;
      }
      EXPECT_GE(saved, 1);
      clients.clear();
      EXPECT_TRUE(zeviq_test::WaitFor([&] { return Unnamed().empty(); }));
      EXPECT_EQ(site.CheckServerSound(), "");
      for (int i = 0; i < row.clients; ++i) fs::remove(Saved(prefix + label + std::to_string(i)));
    }
  }
}

}  // namespace

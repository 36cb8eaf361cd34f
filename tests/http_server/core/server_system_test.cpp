// The real server program under Qt's offscreen platform, over real sockets on 127.0.0.1, each
// test in its own settings folder on its own port.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "http_server/core/str_encryptor.h"
#include "zeviq_test_support.h"

namespace {

using zeviq_test::Exchange;
using zeviq_test::GetRequest;
using zeviq_test::ReadFile;
using zeviq_test::WriteFile;

std::string FileAnswer(const std::string& type, const std::string& bytes) {
  std::string header = "HTTP/1.0 200 OK\r\n";
  if (!type.empty()) header += "Content-Type: " + type + "\r\n";
  return header + "Content-Length: " + std::to_string(bytes.size()) + "\r\nContent:\r\n\r\n" +
         bytes;
}

std::string ErrorPage(const std::string& error) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(error.size()) + "\r\nContent:\r\n\r\n" + error;
}

// A socket of this test listening on every address of the port, as the server would.
int ListenOnPort(uint16_t port) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr = zeviq_test::LoopbackAddress("127.0.0.1", port);
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(sock, 10) != 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

// True once the program has its signal pipe and its main thread waits in an event loop (with
// a start-up box open, the box's own loop).
bool WaitsInAnEventLoop(pid_t pid) {
  int pipes = 0;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored).string().starts_with("pipe:")) ++pipes;
  }
  std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  long number = std::atol(call.c_str());
#ifdef SYS_poll
  if (number == SYS_poll) return pipes >= 2;
#endif
  return number == SYS_ppoll && pipes >= 2;
}

const char kNotFound[] = "<html><body>not found</body></html>\n";
const char kNoSite[] = "<html><body>no such site</body></html>\n";
const char kMaintain[] = "<html><body>in maintenance</body></html>\n";

class ServerTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return server.Folder() + "/" + name; }
  void WriteSite() {
    WriteFile(Path("index.htm"), "<html><body>home</body></html>\n");
    WriteFile(Path("FileNotFound.htm"), kNotFound);
    WriteFile(Path("WebSiteNotExists.htm"), kNoSite);
    WriteFile(Path("InMaintain.htm"), kMaintain);
  }
  std::string Get(const std::string& target, const std::string& from = "127.0.0.1") {
    zeviq_test::RawClientOptions options;
    options.sourceAddress = from;
    zeviq_test::RawReply reply = Exchange(server.Port(), GetRequest(target), options);
    EXPECT_TRUE(reply.closed) << target;
    return reply.bytes;
  }
  void StartWithMainPage() {
    WriteSite();
    ASSERT_TRUE(server.Start({Path("index.htm")})) << server.Output();
  }

  zeviq_test::ServerProcess server;
};

TEST_F(ServerTest, AnswersFilesWithTheirExactBytes) {
  StartWithMainPage();
  std::string binary("\0\x01\xff\r\n  ", 7);
  WriteFile(Path("pic.jpg"), binary);
  WriteFile(Path("blank.htm"), "   ");
  WriteFile(Path("empty.zip"), "");
  ::mkdir(Path("sub").c_str(), 0755);
  WriteFile(Path("sub/a b.htm"), "spaced");
  EXPECT_EQ(Get("/"), FileAnswer("text/html", "<html><body>home</body></html>\n"));
  EXPECT_EQ(Get("/pic.jpg"), FileAnswer("image/jpeg", binary));
  EXPECT_EQ(Get("/blank.htm"), FileAnswer("text/html", "   "));  // sent whole, blanks and all
  EXPECT_EQ(Get("/empty.zip"), FileAnswer("ZIPFile", ""));
  EXPECT_EQ(Get("/sub/a%20b.htm"), FileAnswer("text/html", "spaced"));
  EXPECT_EQ(Get("//sub\\a+b.htm"), FileAnswer("text/html", kNotFound));  // "+" stays without "%"
  WriteFile(Path("notes.txt"), "text");
  EXPECT_EQ(Get("/notes.txt"), "");  // a type outside the list gets no answer
}

TEST_F(ServerTest, AnswersMissingFilesWithTheSpecialPages) {
  StartWithMainPage();
  EXPECT_EQ(Get("/missing.htm"), FileAnswer("text/html", kNotFound));
  EXPECT_EQ(Get("/MISSING.DLL"), FileAnswer("text/html", kNoSite));
  EXPECT_EQ(Get("/missing.dll"), FileAnswer("text/html", kNotFound));
  EXPECT_EQ(Get("/missing.php"), FileAnswer("text/html", kNotFound));
}

TEST_F(ServerTest, FailedRequestsGetTheErrorPage) {
  StartWithMainPage();
  EXPECT_EQ(Get("/a%G1.htm"), ErrorPage("Invalid hex digit in URL --> Data Thread"));
  WriteFile(Path("x.asp"), "<% %>");
  EXPECT_EQ(Get("/x.asp"),
            ErrorPage("Object factory for class TASPObject missing --> Data Thread"));
  zeviq_test::RawReply reply =
      Exchange(server.Port(), "POST /index.htm HTTP/1.0\r\nContent-Length: twelve\r\n\r\n");
  EXPECT_EQ(reply.bytes, ErrorPage("' twelve' is not a valid integer value --> Data Thread"));
}

TEST_F(ServerTest, PathsStayInsideTheServedFolders) {
  zeviq_test::TempFolder outside;
  WriteFile(outside.Path() + "/x.htm", "secret");
  StartWithMainPage();
  // The settings folder's parent holds the other temporary folders, among them "outside".
  std::string up = "/../" + outside.Path().substr(outside.Path().rfind('/') + 1) + "/x.htm";
  std::string encodedUp =
      "/%2E%2E/" + outside.Path().substr(outside.Path().rfind('/') + 1) + "/x.htm";
  for (const std::string& target :
       {up, encodedUp, std::string("/C:/x.htm"), "/%2F" + outside.Path().substr(1) + "/x.htm",
        std::string("/%5C..%5Cx.htm")})
    EXPECT_EQ(Get(target), FileAnswer("text/html", kNotFound)) << target;
  EXPECT_EQ(Get("/../x.DLL"), FileAnswer("text/html", kNoSite));
}

TEST_F(ServerTest, HackerHitBlocksTheAddressFromTheNextConnectionOn) {
  StartWithMainPage();
  const std::string home = FileAnswer("text/html", "<html><body>home</body></html>\n");
  EXPECT_EQ(Get("/index.htm", "127.0.0.2"), home);
  EXPECT_EQ(Get("/scripts/root.exe?x", "127.0.0.2"), "");  // no byte for the hit
  EXPECT_EQ(Get("/index.htm", "127.0.0.2"), "");           // refused from now on
  EXPECT_EQ(Get("/index.htm", "127.0.0.1"), home);         // other addresses go on
  // That answer came after its log step, which refilled the blocked-address list box.
  EXPECT_EQ(server.Stop(), 0);
  // The blocked address is saved at exit, and blocked again after the next start.
  EXPECT_EQ(ReadFile(Path("HakerLis.txt")), "127.0.0.2\r\n");
}

TEST_F(ServerTest, MaintenanceModeAnswersEveryRequestWithOnePage) {
  WriteSite();
  ASSERT_TRUE(server.Start()) << server.Output();  // no main page anywhere
  EXPECT_EQ(Get("/"), FileAnswer("text/html", kMaintain));
  EXPECT_EQ(Get("/robots.txt"), FileAnswer("text/html", kMaintain));
  EXPECT_EQ(Get("/index.htm"), FileAnswer("text/html", kMaintain));
}

TEST_F(ServerTest, AddressFilterAdmitsOnlyListedAddresses) {
  WriteSite();
  server.AddHttpPortLine("CustIPFilter=TRUE");
  WriteFile(Path("FilterIP.txt"), "127.0.0.1\r\n127.0.0.5 \r\n");
  ASSERT_TRUE(server.Start({Path("index.htm")})) << server.Output();
  const std::string home = FileAnswer("text/html", "<html><body>home</body></html>\n");
  EXPECT_EQ(Get("/index.htm", "127.0.0.1"), home);
  EXPECT_EQ(Get("/index.htm", "127.0.0.3"), "");
  EXPECT_EQ(Get("/index.htm", "127.0.0.5"), "");  // a trailing blank does not admit it
}

TEST_F(ServerTest, StoredMainPageIsReadBackAndFilesUnderTheSettingsFolderAreSent) {
  zeviq_test::TempFolder site;
  WriteFile(site.Path() + "/home.htm", "stored home");
  WriteFile(Path("FileNotFound.htm"), kNotFound);
  ::mkdir(Path("docs").c_str(), 0755);
  WriteFile(Path("docs/page.htm"), "settings page");
  http_server::TStrEncryptor encryptor;
  server.AddHttpPortLine("ServerMainPage=" +
                         encryptor.EncryptStr(site.Path() + "/home.htm", "RavnSelk", true));
  ASSERT_TRUE(server.Start()) << server.Output();
  EXPECT_EQ(Get("/"), FileAnswer("text/html", "stored home"));
  EXPECT_EQ(Get("/home.htm"), FileAnswer("text/html", "stored home"));
  // Only in the settings folder: found by the dispatch under its full name, and sent.
  EXPECT_EQ(Get("/docs/page.htm"), FileAnswer("text/html", "settings page"));
  // The special page comes from the settings folder when the main page's folder lacks it.
  EXPECT_EQ(Get("/nothing.htm"), FileAnswer("text/html", kNotFound));
}

TEST_F(ServerTest, WritesTheMissingListFilesAndSavesTheListsOnSigterm) {
  WriteSite();
  WriteFile(Path("HakerFileLis.txt"), "ZED.EXE\r\nCMD.EXE\r\nA.EXE\r\nB.EXE\r\nROOT.EXE\r\n");
  ASSERT_TRUE(server.Start({Path("index.htm")})) << server.Output();
  EXPECT_EQ(ReadFile(Path("SrvSupportFiles.txt")).substr(0, 42),
            ".HTM  - text/html  \r\n.HTML - text/html\r\n.J");
  // Not a hacker name in a list of five: an ordinary missing file, and no block.
  EXPECT_EQ(Get("/robots.txt", "127.0.0.4"), FileAnswer("text/html", kNotFound));
  EXPECT_EQ(Get("/robots.txt", "127.0.0.4"), FileAnswer("text/html", kNotFound));
  EXPECT_EQ(Get("/a/zed.exe", "127.0.0.3"), "");
  // A later answer is sent after its log step, which refills the blocked-address list box
  // from the server's list; the hit put the address there before it closed the connection.
  EXPECT_EQ(Get("/index.htm"), FileAnswer("text/html", "<html><body>home</body></html>\n"));
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_EQ(ReadFile(Path("HakerLis.txt")), "127.0.0.3\r\n");
  EXPECT_EQ(ReadFile(Path("HakerFileLis.txt")),
            "A.EXE\r\nB.EXE\r\nCMD.EXE\r\nROOT.EXE\r\nZED.EXE\r\n");
}

// The port is taken, so the start shows its fatal error box, which waits for an OK that
// nobody can give under the offscreen platform; a signal still ends the program.
TEST_F(ServerTest, ASignalEndsTheProgramWhileAStartUpErrorBoxIsOpen) {
  WriteSite();
  int taken = ListenOnPort(server.Port());
  ASSERT_GE(taken, 0);
  // The start's probe reaches the test's own socket, so it returns at once.
  ASSERT_TRUE(server.Start({Path("index.htm")})) << server.Output();
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return WaitsInAnEventLoop(server.Pid()); }));
  EXPECT_EQ(server.Stop(), 0);  // SIGTERM, and the program ends within the bound
  ::close(taken);
}

TEST_F(ServerTest, PeersThatGoEarlyNeverEndTheServer) {
  StartWithMainPage();
  WriteFile(Path("big.zip"), std::string(8 << 20, 'z'));
  for (int i = 0; i < 20; ++i) {
    zeviq_test::RawClientOptions options;
    options.bound = std::chrono::milliseconds(0);  // leave at once, reading nothing
    Exchange(server.Port(), GetRequest("/big.zip"), options);
  }
  EXPECT_EQ(Get("/index.htm"), FileAnswer("text/html", "<html><body>home</body></html>\n"));
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace

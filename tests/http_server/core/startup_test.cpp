// Start-up and exit against a recording console, in a fresh settings folder of each test.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include "http_server/core/settings_files.h"
#include "http_server/core/startup.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/os/socket.h"
#include "recording_console.h"
#include "zeviq_test_support.h"

namespace http_server {
namespace {

using zeviq_test::ReadFile;
using zeviq_test::WriteFile;

// Each test runs with its own temporary folder as the current folder, which the tests expect
// start-up to take as the settings folder; the console records what start-up logs, shows and asks
// for.
class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    // The current folder is saved before it changes, because start-up may move it (to a stored
    // main page's folder), and TearDown puts it back so later tests do not run inside a removed
    // folder.
    folder = text::fs_path::GetCurrentDir();
    ASSERT_TRUE(text::fs_path::SetCurrentDir(temp.Path()));
    // Each test writes this free port into its HttpPort.txt, so start-up's bind normally succeeds.
    port = std::to_string(zeviq_test::FreePort());
  }
  void TearDown() override { text::fs_path::SetCurrentDir(folder); }

  std::string File(const std::string& name) const { return temp.Path() + "/" + name; }
  // Builds the raw command line from the quoted program path followed by each parameter after a
  // space, and passes it with the parameter list; for {"/t/a.htm"} it is "\"/bin/ZeviqHttpSrvr\"
  // /t/a.htm".
  void Run(const std::vector<std::string>& params = {}) {
    std::string raw = "\"/bin/ZeviqHttpSrvr\"";
    for (const std::string& p : params) raw += " " + p;
    startup.FormCreate(raw, params);
  }

  zeviq_test::TempFolder temp;
  std::string folder;
  std::string port;
  RecordingConsole console;
  TServerCore* server = new TServerCore(console, console);  // outlives its threads
  TSettingsControls controls;
  platform::StringList preloaded;
  TStrEncryptor encryptor;
  // Declared after every object it refers to, so member initialization order has them built before
  // startup.
  TServerStartup startup{*server, controls, preloaded, encryptor};
};

TEST_F(StartupTest, CreatesTheMissingListFilesWithTheirExactBytes) {
  WriteFile(File("HttpPort.txt"), "HttpPort=" + port + "\r\n");
  Run();
  EXPECT_EQ(ReadFile(File("SrvSupportFiles.txt")),
            ".HTM  - text/html  \r\n.HTML - text/html\r\n.JPG  - image/jpeg\r\n"
            ".JPEG - image/jpeg\r\n.GIF  - image/gif\r\n.BMP  - image/bmp\r\n"
            ".MID  - sound/mid\r\n.WAV  - sound/wav\r\n.BPL  - image/bpl\r\n"
            ".WOX  - activex/wox\r\n.OCX  - activex/ocx\r\n.CAB  - activex/cab\r\n"
            ".INF  - text/inf\r\n.ABL  - ObjLib\r\n.DOC - DOCFile\r\n.XLS - XLSFile\r\n"
            ".RAR - RARFile\r\n.ZIP - ZIPFile\r\n.PDF - PDFFile\r\n");
  EXPECT_EQ(ReadFile(File("HakerFileLis.txt")),
            "CMD.EXE\r\nDEFAULT.IDA\r\nHTTPODBC.DLL\r\nROBOTS.TXT\r\nROOT.EXE\r\n");
  // Unlike the other two list files, a missing HakerLis.txt is not created.
  EXPECT_FALSE(zeviq_test::FileExists(File("HakerLis.txt")));
  EXPECT_EQ(server->State().AppDir(), temp.Path() + "/");
  // 19 matches the nineteen lines of the file written above.
  EXPECT_EQ(server->State().SupportTypes().Count(), 19);
  EXPECT_EQ(console.numHits, "0");
  ASSERT_EQ(console.log.Rows().size(), 1u);
  // The only log row is start-up's own; column 1 holds the hit count, "0" like numHits.
  EXPECT_EQ(console.log.Rows()[0][3], "Startup.....!!");
  EXPECT_EQ(console.log.Rows()[0][1], "0");
  EXPECT_FALSE(console.hostAddress.empty());
  EXPECT_TRUE(console.messages.empty());
}

TEST_F(StartupTest, ReadsTheStoredSettings) {
  std::string page = File("web/app.htm");
  ASSERT_EQ(::mkdir(File("web").c_str(), 0755), 0);
  // The test expects start-up to decrypt the stored value back to this exact path.
  std::string stored = encryptor.EncryptStr(page, "RavnSelk", true);
  // The key "httpport" in lower case is still read, as the port check below shows, while "true" in
  // lower case does not tick the filter.
  WriteFile(File("HttpPort.txt"), "httpport=" + port + "\r\nEncryptPathInfo=TRUE\r\nServerMainPage=" +
                                      stored + "\r\nCustIPFilter=true\r\n");
  WriteFile(File("FilterIP.txt"), "127.0.0.1\r\n10.0.0.1\r\n");
  WriteFile(File("SrvSupportFiles.txt"), ".TXT-text/plain\n");
  WriteFile(File("HakerFileLis.txt"), "");
  WriteFile(File("HakerLis.txt"), "10.1.1.2\r10.1.1.1\r\n");
  Run();
  EXPECT_EQ(controls.EdHttpPort, port);
  EXPECT_TRUE(controls.chkIsEncryptPathInfo);
  EXPECT_FALSE(controls.chk_IPFilter);  // only "TRUE" in upper case ticks it
  EXPECT_EQ(controls.EdMainPageFile, page);
  EXPECT_EQ(server->State().MainPagePath(), page);
  EXPECT_EQ(text::fs_path::GetCurrentDir(), File("web"));  // the stored page's folder
  EXPECT_EQ(server->State().AppDir(), temp.Path() + "/");  // the settings folder stays
  EXPECT_TRUE(preloaded.Empty());                          // a stored page is not preloaded
  ASSERT_EQ(controls.chkCustIPList.size(), 2u);
  EXPECT_TRUE(controls.chkCustIPList[1].Checked);
  EXPECT_EQ(server->State().SupportTypes().Lines(), std::vector<std::string>{".TXT-text/plain"});
  // An existing empty list file empties the list box and the server's list alike.
  EXPECT_TRUE(controls.HakerFileList.Empty());
  EXPECT_TRUE(server->State().HakerFileNames().Empty());
  EXPECT_EQ(ReadFile(File("HakerFileLis.txt")), "");
  EXPECT_EQ(controls.HakerList.Lines(), (std::vector<std::string>{"10.1.1.1", "10.1.1.2"}));
  EXPECT_TRUE(server->State().IsHakerUser("10.1.1.2"));
}

TEST_F(StartupTest, CommandLineMainPageWinsAndIsPreloaded) {
  std::string page = File("index.htm");
  WriteFile(page, "<p>x</p>");
  // The stored page points elsewhere; the command-line page must override it.
  std::string other = encryptor.EncryptStr("/elsewhere/x.htm", "RavnSelk", true);
  WriteFile(File("HttpPort.txt"), "HttpPort=" + port + "\r\nServerMainPage=" + other + "\r\n");
  Run({page});
  EXPECT_EQ(server->State().MainPagePath(), page);
  // An HTML page is no library: it is recorded with the handle 0.
  EXPECT_EQ(preloaded.Lines(), std::vector<std::string>{page + "=0"});
  // FormShow opens the loopback address on the configured port, recorded by the console.
  startup.FormShow({page});
  EXPECT_EQ(console.openedAddresses, std::vector<std::string>{"Http://127.0.0.1:" + port + "/"});
}

TEST_F(StartupTest, FailedBindShowsItsMessageOnceAndAsksToEnd) {
  // Port 0 lets the system choose; getsockname then reads the chosen port back for HttpPort.txt.
  int blocker = platform::CreateBoundSocket(0);
  ASSERT_GE(blocker, 0);
  ASSERT_EQ(platform::ListenSocket(blocker, 1), 0);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
  // Another listener on the port with SO_REUSEADDR still refuses a second bind.
  WriteFile(File("HttpPort.txt"), "HttpPort=" + std::to_string(ntohs(addr.sin_port)) + "\r\n");
  Run();
  EXPECT_EQ(console.messages,
            std::vector<std::string>{"FATAL ERROR: Unable to bind to Server Socket!\r\nShutting Down!"});
  EXPECT_EQ(console.quitRequests, 1);
  // Start-up stops after the bind failure, before it reads the host name.
  EXPECT_TRUE(console.hostName.empty());  // no host name was read
  ::close(blocker);
}

TEST_F(StartupTest, ExitSavesOnlyListsThatAreNotEmpty) {
  WriteFile(File("HttpPort.txt"), "HttpPort=" + port + "\r\n");
  WriteFile(File("HakerLis.txt"), "10.9.9.9\r\n");
  Run();
  // FormDestroy writes only non-empty lists, so clearing the box leaves the file as it was, while
  // the added AAA.EXE shows the file list is written in order with the defaults.
  controls.HakerList.Clear();  // every blocked address removed: the file keeps its contents
  controls.HakerFileList.Add("AAA.EXE");
  startup.FormDestroy();
  EXPECT_EQ(ReadFile(File("HakerLis.txt")), "10.9.9.9\r\n");
  EXPECT_EQ(ReadFile(File("HakerFileLis.txt")),
            "AAA.EXE\r\nCMD.EXE\r\nDEFAULT.IDA\r\nHTTPODBC.DLL\r\nROBOTS.TXT\r\nROOT.EXE\r\n");
}

TEST_F(StartupTest, ExitAfterAnEarlyStopNeverOverwritesUnreadLists) {
  WriteFile(File("HttpPort.txt"), "HttpPort=" + port + "\r\n");
  // The write of the missing supported-types file fails (its temporary name is a folder),
  // so start-up stops before it reads the hacker file names.
  ASSERT_EQ(::mkdir(File("SrvSupportFiles.txt.tmp").c_str(), 0755), 0);
  WriteFile(File("HakerFileLis.txt"), "MINE.EXE\r\n");
  // The failed write's EFCreateError escapes FormCreate, before the start-up log row is added.
  EXPECT_THROW(Run(), platform::EFCreateError);
  EXPECT_TRUE(console.log.Rows().empty());  // no start-up row
  // The hacker file names were never read into the list box, so exit must not overwrite the user's
  // file with it.
  startup.FormDestroy();
  EXPECT_EQ(ReadFile(File("HakerFileLis.txt")), "MINE.EXE\r\n");
}

}  // namespace
}  // namespace http_server

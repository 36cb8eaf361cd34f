// Request bodies sent to the demonstration library as the main page of the real server: a
// client that announces a body and then sends nothing holds up no other client, and a body
// announced over 64 MiB is refused unread with the library's exception page.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "build_config.h"
#include "hostile_support.h"

namespace {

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
// asks ReadClient for as many bytes as the server preloaded, which no other receive of the
// server asks for.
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
  ASSERT_TRUE(slow.Send("POST / HTTP/1.0\r\nContent-Length: 100000\r\n\r\n0123456789"));
  // The library waits in ReadClient for the rest of the body.
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return AThreadReceives(site.Pid(), 10); }));

  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "MainPage");
  EXPECT_EQ(PageIdOf(From(site, Click("MainPage_Adv_Html_Button2"))), "ResultPage");
  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "ResultPage");
  EXPECT_TRUE(AThreadReceives(site.Pid(), 10)) << "the slow client is still waited for";

  // The client goes: its request ends with the ten bytes it sent, which carry no event.
  slow.Close();
  EXPECT_EQ(site.CheckServerSound(), "");
  EXPECT_FALSE(AThreadReceives(site.Pid(), 10));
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
  long before = ResidentKiB(site.Pid());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    // The connection stays open: the answer must come without the rest of the body.
    RawReply reply = From(site, Post(row.header, multipart, parts), false);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, ExceptionPage("Request body too large: " + row.announced +
                                         " bytes announced, the limit is 67108864 bytes (64 MiB)"));
  }
  EXPECT_LT(ResidentKiB(site.Pid()) - before, 16 * 1024);
  const std::string saved = build_config::kUploadDir + upload;
  EXPECT_FALSE(zeviq_test::FileExists(saved));
  ::unlink(saved.c_str());
  EXPECT_EQ(PageIdOf(From(site, zeviq_test::GetRequest("/"))), "ResultPage");

  // A body of exactly 64 MiB is read, up to where this client ends it.
  std::string click = "EventName=EVENT_OnBtnClick&EventSend=MainPage_Adv_Html_Button1&EventDesc=";
  EXPECT_EQ(PageIdOf(From(site, Post(ContentLength(64u << 20), "", click))), "CustDataRegPage");
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace

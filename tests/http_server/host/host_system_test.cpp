// The extension host through the real server: test extensions in the served folder, requests
// over real sockets on 127.0.0.x.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host_test_support.h"
#include "zeviq_test_support.h"

namespace {

using zeviq_test::Exchange;
using zeviq_test::GetRequest;
using zeviq_test::RawReply;
using zeviq_test::WaitFor;
using zeviq_test::WriteFile;

class ExtensionHost : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is resolved because Loaded matches it against the kernel's real paths in the maps
    // file, where a link in the temp path would never match.
    folder = host_test::RealPath(server.Folder());
    host_test::CopyInto(REPORT_EXTENSION, folder, "report.dll");
    host_test::CopyInto(NO_ENTRY_EXTENSION, folder, "noentry.dll");
    host_test::CopyInto(THROWING_EXTENSION, folder, "throwing.dll");
    WriteFile(folder + "/garbage.dll", "this file is no library\n");
    WriteFile(folder + "/index.htm", "<p>home</p>");
  }
  // The main page's full path is the one entry in the list given to Start.
  void StartServer(const std::string& mainPage = "index.htm") {
    ASSERT_TRUE(server.Start({folder + "/" + mainPage})) << server.Output();
  }
  RawReply Get(const std::string& target) { return Exchange(server.Port(), GetRequest(target)); }
  // True exactly while the server process has the library file mapped.
  bool Loaded(const std::string& name) {
    return host_test::ProcessMaps(server.Pid(), folder + "/" + name);
  }
  // Each expected line needs a newline on both sides, so "total=10" cannot match inside
  // "total=100".
  void ExpectLines(const std::string& reply, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      EXPECT_NE(reply.find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << reply;
  }

  zeviq_test::ServerProcess server;
  std::string folder;
};

TEST_F(ExtensionHost, BlockVariablesAndTheRestOfTheBodyReachTheLibrary) {
  StartServer();
  const std::string headers =
      "Host: test\r\nCookie: id=7\r\nContent-Length: 0100\r\nContent-Type: text/plain\r\n"
      "Proxy-Authorization: Basic cHJveHk=\r\nAuthorization: Basic dTpw";
  const std::string query = "signal=" + folder + "/entered";
  const std::string first(40, 'a'), rest(60, 'b');
  host_test::SteppedClient client(server.Port());
  ASSERT_TRUE(client.Send("POST /report.dll/report?" + query + " HTTP/1.0\r\n" + headers +
                          "\r\n\r\n" + first));
  // The rest goes out only once the library runs, so the server's first receive cannot hold it.
  ASSERT_TRUE(WaitFor([&] { return zeviq_test::FileExists(folder + "/entered"); }));
  ASSERT_TRUE(client.Send(rest));
  RawReply reply = client.Finish();
  ASSERT_TRUE(reply.closed);
  // rfind with position 0 is a starts-with test: the report body begins right after the header's
  // blank line.
  EXPECT_EQ(reply.bytes.rfind("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ncbSize=192\n", 0),
            0u)
      << reply.bytes;
  ExpectLines(reply.bytes,
              {"dwVersion=131072",
               "connid=set",
               "status=200",
               "logdata=zero",
               "method=POST",
               "query=" + query,
               "pathinfo=/report",
               "pathtranslated=same",
               "total=100",
               "available=40",
               "data=" + first,
               "dataend=nul",
               "contenttype=null",
               "var:SCRIPT_NAME=TRUE,2,/",
               "var:REMOTE_HOST=TRUE,10,127.0.0.1",
               "var:REMOTE_USER=TRUE,10,127.0.0.1",
               "var:remote_addr=TRUE,10,127.0.0.1",
               "var:HTTP_X_FORWARDED_FOR=TRUE,10,127.0.0.1",
               "var:HTTP_AUTHORIZATION=TRUE,15,Basic cHJveHk=",
               "var:HTTP_COOKIE=TRUE,5,id=7",
               "var:CONTENT_LENGTH=TRUE,5,0100",
               "var:CONTENT_TYPE=TRUE,11,text/plain",
               "var:SERVER_PROTOCOL=TRUE,9,HTTP/1.0",
               "var:QUERY_STRING=TRUE," + std::to_string(query.size() + 1) + "," + query,
               "var:SERVER_NAME=FALSE,0,empty",
               "var:SERVER_PORT=FALSE,0,empty",
               "var:HTTP_ACCEPT=FALSE,0,empty",
               "small:REMOTE_ADDR/5=FALSE,10,empty",
               "small:REMOTE_ADDR/10=TRUE,10,127.0.0.1",
               "rest=" + rest});
  // ALL_HTTP holds CRLFs, so the whole-line check of ExpectLines cannot find it. Its size is the
  // block length plus one.
  EXPECT_NE(reply.bytes.find("var:ALL_HTTP=TRUE," + std::to_string(headers.size() + 1) + "," +
                             headers + "\n"),
            std::string::npos);
}

TEST_F(ExtensionHost, ByteCountsFollowTheAnnouncedLengthAndWhatArrived) {
  StartServer();
  struct Row {
    const char* what;
    std::string request;
    std::string source;
    std::vector<std::string> lines;
  } rows[] = {
      {"GET without body",
       "GET /report.dll/report HTTP/1.0\r\n\r\n",
       "127.0.0.3",
       {"total=0", "available=0", "data=", "dataend=nul", "var:remote_addr=TRUE,10,127.0.0.3",
        "var:ALL_HTTP=TRUE,1,", "var:QUERY_STRING=TRUE,1,", "var:HTTP_COOKIE=FALSE,0,empty",
        "rest=", "reads="}},
      {"POST without a length",
       "POST /report.dll/report HTTP/1.0\r\nHost: h\r\n\r\n" + std::string(40, 'c'),
       "127.0.0.1",
       {"total=40", "available=40", "data=" + std::string(40, 'c'), "reads="}},
      {"more arrived than announced",
       "POST /report.dll/report HTTP/1.0\r\nContent-Length: 10"
       "\r\n\r\n" +
           std::string(40, 'd'),
       "127.0.0.1",
       {"total=10", "available=40", "var:CONTENT_LENGTH=TRUE,3,10"}},
      {"client closed before the rest",
       "POST /report.dll/report HTTP/1.0\r\n"
       "Content-Length: 100\r\n\r\n" +
           std::string(40, 'e'),
       "127.0.0.1",
       {"total=100", "available=40", "rest=", "reads=TRUE,0;"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    zeviq_test::RawClientOptions options;
    options.sourceAddress = row.source;
    RawReply reply = Exchange(server.Port(), row.request, options);
    ASSERT_TRUE(reply.closed);
    ExpectLines(reply.bytes, row.lines);
  }
}

// Each answer matches the texts that SupportFunctionText gives for codes 3 and 1 in the protocol
// table. The status row's written bytes follow its header text, and nothing is added by the
// server.
TEST_F(ExtensionHost, WritesAndSupportTextsMakeTheAnswerInCallOrder) {
  StartServer();
  struct Row {
    const char* target;
    std::string answer;
  } rows[] = {
      {"/report.dll/status", "HTTP/1.0 404 Not Found\r\nX-A: 1\r\n\r\nabcdefcode4=0"},
      {"/report.dll/redirect", "HTTP/1.0 302 Moved temporarily\r\nLocation: /x\r\n"},
  };
  for (const auto& row : rows) {
    RawReply reply = Get(row.target);
    EXPECT_TRUE(reply.closed) << row.target;
    EXPECT_EQ(reply.bytes, row.answer) << row.target;
  }
}

// A non-library and a library without the entry point each get a closed connection with no byte,
// also with a path after the name. WaitFor allows the unload to follow the close. The last request
// shows that the server still serves pages.
TEST_F(ExtensionHost, UnloadableLibrariesGetNoAnswerAndAreReleased) {
  StartServer();
  for (const char* target : {"/garbage.dll", "/noentry.dll", "/noentry.dll/a/b"}) {
    RawReply reply = Get(target);
    EXPECT_TRUE(reply.closed) << target;
    EXPECT_EQ(reply.bytes, "") << target;
  }
  EXPECT_TRUE(WaitFor([&] { return !Loaded("noentry.dll"); }));
  EXPECT_NE(Get("/index.htm").bytes.find("<p>home</p>"), std::string::npos);
}

// The failure's text with " --> Data Thread" becomes the whole body of a page whose Content-Length
// is that text's size. The library is unloaded afterwards.
TEST_F(ExtensionHost, FailureInsideTheLibraryGetsTheErrorPageOnly) {
  StartServer();
  RawReply reply = Get("/throwing.dll");
  const std::string error = "extension failed on purpose --> Data Thread";
  EXPECT_EQ(reply.bytes, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(error.size()) + "\r\nContent:\r\n\r\n" + error);
  EXPECT_TRUE(WaitFor([&] { return !Loaded("throwing.dll"); }));
  EXPECT_NE(Get("/index.htm").bytes.find("<p>home</p>"), std::string::npos);
}

// counter=1 every time shows that no library state survives a request. Waiting for the unload
// keeps the next request from finding the old copy still mapped.
TEST_F(ExtensionHost, EachRequestInSequenceLoadsTheLibraryAfresh) {
  StartServer();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Get("/report.dll/counter").bytes, "HTTP/1.0 200 OK\r\n\r\ncounter=1");
    // The worker releases the library after the connection has closed.
    ASSERT_TRUE(WaitFor([&] { return !Loaded("report.dll"); }));
  }
}

// As the main page the library stays mapped, so the counter goes 1, 2, 3.
TEST_F(ExtensionHost, CommandLineMainPageKeepsItsStateFromRequestToRequest) {
  StartServer("report.dll");
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Get("/counter").bytes, "HTTP/1.0 200 OK\r\n\r\ncounter=" + std::to_string(i));
  EXPECT_TRUE(Loaded("report.dll"));
}

// Two threads ask at the same time, and each answer must carry its own query word, neither swapped
// nor merged.
TEST_F(ExtensionHost, OverlappingRequestsShareOneLoadAndEachGetsItsAnswer) {
  StartServer();
  RawReply first, second;
  std::thread a([&] { first = Get("/report.dll/together?one"); });
  std::thread b([&] { second = Get("/report.dll/together?two"); });
  a.join();
  b.join();
  EXPECT_EQ(first.bytes, "HTTP/1.0 200 OK\r\n\r\none together");
  EXPECT_EQ(second.bytes, "HTTP/1.0 200 OK\r\n\r\ntwo together");
}

}  // namespace

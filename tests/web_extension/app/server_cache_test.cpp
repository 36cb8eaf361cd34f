// The extension library inside the real server: which loads of the library keep a cached
// page from one request to the next. Only a main page named on the command line is
// preloaded and stays loaded; every other load lives for one request and starts empty.
#include <gtest/gtest.h>

#include <string>

#include "build_config.h"
#include "platform/base/str_cipher.h"
#include "zeviq_test_support.h"

#ifndef EXTENSION_LIBRARY
#error "EXTENSION_LIBRARY names the built extension library"
#endif

namespace {

using zeviq_test::ServerProcess;

const std::string kLibraryName = "MorvenWebDev_App01.dll";

// The query string of a click on the home page's first query button.
std::string ResultPageClick() {
  return platform::EncipherWithSeed("EVENT_OnBtnClick=MainPage_Adv_Html_Button2@Html_Button",
                                    build_config::kPageEventKey,
                                    build_config::kExtensionDefaultKey, 0x33);
}

// The id of the page the server answered with, or the whole answer when it is no page.
std::string PageAt(const ServerProcess& server, const std::string& target) {
  zeviq_test::RawReply reply = zeviq_test::Exchange(server.Port(), zeviq_test::GetRequest(target));
  std::size_t body = reply.bytes.find("\r\n\r\n");
  if (body == std::string::npos) return reply.bytes;
  std::string page = reply.bytes.substr(body + 4);
  const std::string head = "<HTML id=\"";
  if (page.compare(0, head.size(), head) != 0) return reply.bytes;
  return page.substr(head.size(), page.find('"', head.size()) - head.size());
}

void CopyLibrary(const ServerProcess& server, const std::string& name) {
  zeviq_test::WriteFile(server.Folder() + "/" + name,
                        zeviq_test::ReadFile(EXTENSION_LIBRARY));
}

TEST(ExtensionInServer, UnderAnHtmlMainPageEachRequestStartsWithNoCachedPage) {
  ServerProcess server;
  zeviq_test::WriteFile(server.Folder() + "/index.htm", "<p>home</p>");
  CopyLibrary(server, kLibraryName);
  ASSERT_TRUE(server.Start({server.Folder() + "/index.htm"})) << server.Output();
  EXPECT_EQ(PageAt(server, "/" + kLibraryName + "?" + ResultPageClick()), "ResultPage");
  EXPECT_EQ(PageAt(server, "/" + kLibraryName), "MainPage");
}

TEST(ExtensionInServer, ACommandLineMainPageKeepsItsCacheAlsoByItsOwnPath) {
  ServerProcess server;
  CopyLibrary(server, kLibraryName);
  CopyLibrary(server, "Copy.dll");
  ASSERT_TRUE(server.Start({server.Folder() + "/" + kLibraryName})) << server.Output();
  EXPECT_EQ(PageAt(server, "/?" + ResultPageClick()), "ResultPage");
  EXPECT_EQ(PageAt(server, "/"), "ResultPage");
  EXPECT_EQ(PageAt(server, "/" + kLibraryName), "ResultPage");
  // A copy under another name is another library, loaded for one request at a time.
  EXPECT_EQ(PageAt(server, "/Copy.dll?" + ResultPageClick()), "ResultPage");
  EXPECT_EQ(PageAt(server, "/Copy.dll"), "MainPage");
}

TEST(ExtensionInServer, AMainPageNamedOnlyInHttpPortTxtIsNotPreloaded) {
  ServerProcess server;
  CopyLibrary(server, kLibraryName);
  std::string stored = platform::EncipherWithSeed(server.Folder() + "/" + kLibraryName,
                                                  build_config::kMainPageKey,
                                                  build_config::kServerDefaultKey, 0x21);
  server.AddHttpPortLine("ServerMainPage=" + stored);
  ASSERT_TRUE(server.Start()) << server.Output();
  EXPECT_EQ(PageAt(server, "/?" + ResultPageClick()), "ResultPage");
  EXPECT_EQ(PageAt(server, "/"), "MainPage");
}

}  // namespace

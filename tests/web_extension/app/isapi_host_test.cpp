// The built extension library, loaded with dlopen by the tests' own ISAPI host and called
// through its two exports only, as any ISAPI host would: the version record, the log label,
// the answer framing, the banner and exception pages, the body reading, two requests at
// once, a slow body that holds up no other request, and the unload that makes each load
// start empty.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "fake_host.h"
#include "platform/base/str_cipher.h"

#ifndef EXTENSION_LIBRARY
#error "EXTENSION_LIBRARY names the built extension library"
#endif

namespace {

using test_host::FakeHost;

class Extension {
 public:
  Extension() {
    handle_ = dlopen(EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
    getVersion_ = reinterpret_cast<isapi::GetExtensionVersionFn>(
        dlsym(handle_, isapi::kGetExtensionVersionName));
    proc_ = reinterpret_cast<isapi::HttpExtensionProcFn>(
        dlsym(handle_, isapi::kHttpExtensionProcName));
  }
  ~Extension() { Close(); }
  void Close() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }
  void* Handle() const { return handle_; }
  isapi::GetExtensionVersionFn GetVersion() const { return getVersion_; }
  isapi::DWORD Call(FakeHost& host) const { return proc_(&host.Block()); }
  std::string Page(FakeHost& host) const {
    EXPECT_EQ(Call(host), isapi::HSE_STATUS_SUCCESS);
    EXPECT_EQ(host.writes.size(), 1u);
    return test_host::PageOf(host.Answer());
  }

 private:
  void* handle_ = nullptr;
  isapi::GetExtensionVersionFn getVersion_ = nullptr;
  isapi::HttpExtensionProcFn proc_ = nullptr;
};

bool IsLoaded() {
  void* h = dlopen(EXTENSION_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

// The query string a button of the page writes for a click.
std::string QueryEvent(const std::string& sender, const std::string& desc) {
  return platform::EncipherWithSeed("EVENT_OnBtnClick=" + sender + "@" + desc,
                                    build_config::kPageEventKey, build_config::kExtensionDefaultKey,
                                    0x5A);
}

std::string FormPost(const std::string& name, const std::string& sender) {
  return "EventName=" + name + "&EventSend=" + sender + "&EventDesc=";
}

void SetBody(FakeHost& host, std::string body) {
  host.method = "POST";
  host.body = std::move(body);
  host.preloaded = static_cast<isapi::DWORD>(host.body.size());
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(IsapiHost, TheVersionRecord) {
  Extension ext;
  ASSERT_NE(ext.GetVersion(), nullptr);
  isapi::HSE_VERSION_INFO info;
  std::memset(&info, 0xFF, sizeof info);
  EXPECT_EQ(ext.GetVersion()(&info), isapi::kTrue);
  EXPECT_EQ(info.dwExtensionVersion, 0x20000u);
  EXPECT_EQ(std::string(info.lpszExtensionDesc, 14), "Morven Web Dev");
  EXPECT_EQ(std::string(info.lpszExtensionDesc + 14, 242), std::string(242, '\0'));
  EXPECT_EQ(dlsym(ext.Handle(), "TerminateExtension"), nullptr);
}

TEST(IsapiHost, TheHomePageWithItsFramingAndLogLabel) {
  Extension ext;
  FakeHost host;
  ASSERT_EQ(ext.Call(host), isapi::HSE_STATUS_SUCCESS);
  ASSERT_EQ(host.writes.size(), 1u);
  std::string answer = host.writes[0];
  std::string page = test_host::PageOf(answer);
  EXPECT_EQ(answer.substr(0, answer.size() - page.size()),
            "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=big5\r\nContent-Length: " +
                std::to_string(page.size()) + "\r\nContent:\r\n\r\n");
  EXPECT_TRUE(StartsWith(page, "<HTML id=\"MainPage\"><HEAD><TITLE>\xB4\xFA\xB8\xD5\xAD\xBA\xAD\xB6"))
      << page.substr(0, 80);
  EXPECT_EQ(host.ecb.dwHttpStatusCode, 200u);
  EXPECT_EQ(std::string(host.ecb.lpszLogData, 80), "GCC Log File" + std::string(68, '\0'));
  EXPECT_EQ(host.variablesAsked.size(), 13u);
  EXPECT_EQ(host.supportCalls, 0);
}

TEST(IsapiHost, AnUnknownEventGivesTheBannerPage) {
  Extension ext;
  FakeHost host;
  SetBody(host, FormPost("NOACTION", "someone"));
  EXPECT_EQ(ext.Page(host), "<HTML><H5>Morven Web Application Framework V1.0</HTML>");
  FakeHost later;  // no event: the cached empty line, so the banner again
  EXPECT_EQ(ext.Page(later), "<HTML><H5>Morven Web Application Framework V1.0</HTML>");
}

TEST(IsapiHost, ClicksChooseThePageAndAPlainRequestGetsTheCachedOne) {
  Extension ext;
  FakeHost click;
  click.queryString = QueryEvent("MainPage_Adv_Html_Button2", "Html_Button");
  EXPECT_TRUE(StartsWith(ext.Page(click), "<HTML id=\"ResultPage\">"));
  FakeHost plain;
  EXPECT_TRUE(StartsWith(ext.Page(plain), "<HTML id=\"ResultPage\">"));
  FakeHost back;
  back.queryString = QueryEvent("ResultPage_AAButton1", "\xA6\x5E\xAD\xBA\xAD\xB6");
  EXPECT_TRUE(StartsWith(ext.Page(back), "<HTML id=\"MainPage\">"));
}

TEST(IsapiHost, ReadingTheBodyThroughReadClient) {
  struct Row {
    isapi::DWORD total, preloaded;
    std::vector<isapi::DWORD> asked;
  } rows[] = {
      {100, 40, {60}}, {42, 40, {}}, {100, 0, {}}, {200000, 1, {65536, 65536, 65536, 3391}}};
  Extension ext;
  for (const Row& row : rows) {
    FakeHost host;
    host.method = "POST";
    host.body = std::string(row.total, 'b');
    host.preloaded = row.preloaded;
    EXPECT_EQ(ext.Call(host), isapi::HSE_STATUS_SUCCESS);
    EXPECT_EQ(host.readSizesAsked, row.asked) << row.total << "/" << row.preloaded;
  }
}

// The kernel's view of a thread: 'S' while it sleeps, waiting on a lock among others.
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

template <class Condition>
bool WaitFor(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The first request holds the slot inside its first GetServerVariable call (its body is
// read before it takes the slot) until the second is blocked in the library; the second
// must not reach any callback after its body before the first has answered.
void RunTwoRequests(bool firstFails) {
  Extension ext;
  std::mutex logLock;
  std::vector<std::string> log;
  auto record = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(logLock);
    log.push_back(what);
  };
  std::atomic<pid_t> secondTid{0};
  FakeHost first, second;
  SetBody(first, std::string(100, 'b'));
  first.preloaded = 40;
  std::atomic<bool> holding{false};
  first.onCall = [&](const char* name) {
    record(std::string("first ") + name);
    if (std::string(name) != "GetServerVariable" || holding) return;
    holding = true;
    ASSERT_TRUE(WaitFor([&] { return secondTid != 0 && ThreadState(secondTid) == 'S'; }));
    if (firstFails) throw std::runtime_error("the client went away");
  };
  second.onCall = [&](const char* name) { record(std::string("second ") + name); };

  std::thread one([&] { ext.Call(first); });
  // The second starts once the first holds the slot: while the first still reads its body,
  // the second could take the slot before it.
  ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
  std::thread two([&] {
    secondTid = static_cast<pid_t>(gettid());
    ext.Call(second);
  });
  one.join();
  two.join();

  auto firstWrite = std::find(log.begin(), log.end(), "first WriteClient");
  auto secondStart = std::find_if(log.begin(), log.end(),
                                  [](const std::string& s) { return StartsWith(s, "second "); });
  ASSERT_NE(firstWrite, log.end());
  ASSERT_NE(secondStart, log.end());
  EXPECT_LT(firstWrite - log.begin(), secondStart - log.begin());
  if (firstFails) {
    EXPECT_NE(first.Answer().find("<h2>Exception:the client went away</h2>"), std::string::npos);
  }
  EXPECT_TRUE(StartsWith(test_host::PageOf(second.Answer()), "<HTML id=\"MainPage\">"));
}

TEST(IsapiHost, TwoRequestsAtOnceRunOneAfterTheOther) { RunTwoRequests(false); }
TEST(IsapiHost, TwoRequestsAtOnceAlsoWhenTheFirstFails) { RunTwoRequests(true); }

// A client that sends its body slowly waits in ReadClient without the slot: requests of other
// clients (a home page and a click) are answered meanwhile, and it is answered after them.
TEST(IsapiHost, AClientSlowWithItsBodyHoldsUpNoOtherRequest) {
  Extension ext;
  std::atomic<bool> inRead{false}, othersAnswered{false};
  FakeHost slow;
  SetBody(slow, std::string(100, 'b'));
  slow.preloaded = 10;
  slow.readLimit = 10;
  slow.onRead = [&](int call) {
    if (call != 1) return;
    inRead = true;
    EXPECT_TRUE(WaitFor([&] { return othersAnswered.load(); }));
  };
  std::thread reading([&] { ext.Call(slow); });
  std::thread others([&] {
    FakeHost home, click;
    click.queryString = QueryEvent("MainPage_Adv_Html_Button2", "Html_Button");
    ASSERT_TRUE(WaitFor([&] { return inRead.load(); }));
    EXPECT_TRUE(StartsWith(ext.Page(home), "<HTML id=\"MainPage\">"));
    EXPECT_TRUE(StartsWith(ext.Page(click), "<HTML id=\"ResultPage\">"));
    othersAnswered = true;
  });
  others.join();
  reading.join();
  EXPECT_EQ(slow.readSizesAsked, (std::vector<isapi::DWORD>{90, 80, 70, 60, 50, 40, 30, 20, 10}));
  EXPECT_TRUE(StartsWith(test_host::PageOf(slow.Answer()), "<HTML id=\"ResultPage\">"));
}

TEST(IsapiHost, TheLibraryUnloadsAndEachLoadStartsEmpty) {
  {
    Extension ext;
    FakeHost click;
    click.queryString = QueryEvent("MainPage_Adv_Html_Button1", "Html_Button");
    EXPECT_TRUE(StartsWith(ext.Page(click), "<HTML id=\"CustDataRegPage\">"));
  }
  EXPECT_FALSE(IsLoaded());
  Extension again;
  FakeHost plain;
  EXPECT_TRUE(StartsWith(again.Page(plain), "<HTML id=\"MainPage\">"));
  again.Close();
  EXPECT_FALSE(IsLoaded());
}

// A folder of its own that is the current folder while it lives.
class CurrentFolder {
 public:
  CurrentFolder() {
    char pattern[] = "/tmp/isapi_host_XXXXXX";
    path_ = mkdtemp(pattern);
    char* cwd = getcwd(nullptr, 0);
    previous_ = cwd;
    std::free(cwd);
    EXPECT_EQ(chdir(path_.c_str()), 0);
  }
  ~CurrentFolder() {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_, previous_;
};

TEST(IsapiHost, AFailureWhileTheFormsAreCreatedGivesEveryRequestTheExceptionPage) {
  CurrentFolder folder;
  { std::ofstream("BkgPic.jpg") << "this is no JPEG picture"; }
  Extension ext;
  for (int i = 0; i < 2; ++i) {
    FakeHost host;
    EXPECT_EQ(ext.Call(host), isapi::HSE_STATUS_ERROR);
    ASSERT_EQ(host.writes.size(), 1u);
    std::string page = host.writes[0];
    EXPECT_TRUE(StartsWith(page, "HTTP/1.0 200 OK\r\n\r\n<html>\r\n")) << page;
    EXPECT_NE(page.find("<h2>EInvalidGraphic:"), std::string::npos) << page;
    EXPECT_EQ(host.ecb.dwHttpStatusCode, 200u);
  }
  ext.Close();
  ASSERT_EQ(unlink("BkgPic.jpg"), 0);
  Extension healthy;
  FakeHost host;
  EXPECT_TRUE(StartsWith(healthy.Page(host), "<HTML id=\"MainPage\">"));
}

TEST(IsapiHost, AnExistingBackgroundFileIsNamedInTheHomePage) {
  CurrentFolder folder;
  std::string picture = std::string(build_config::kBinaryDir) + "/site/BkgPic.jpg";
  ASSERT_EQ(std::system(("cp '" + picture + "' BkgPic.jpg").c_str()), 0);
  Extension ext;
  FakeHost host;
  EXPECT_NE(ext.Page(host).find("<body background=\"BkgPic.jpg\" >"), std::string::npos);
}

}  // namespace

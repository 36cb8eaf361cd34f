// The request processing of one session, run through the tests' own host with test
// callbacks: framing, the cached page, the banner and exception pages, the event tests by
// method, the body reading through ReadClient before the slot, where it waits, and its
// limit, and the nil-callback page that no exported call can reach.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "fake_host.h"
#include "platform/base/exceptions.h"
#include "web_extension/app/web_session.h"
#include "web_extension/controls/page_event.h"

namespace {

using test_host::FakeHost;
using web_extension::ExtensionState;
using web_extension::TAdv_WebSession;
using web_extension::TPub_Request;
using web_extension::TPub_Response;

// What the test callback writes, and what it saw.
struct CallbackScript {
  std::string page = "ABC";
  enum class Failure { kNone, kPlatform, kStd } failure = Failure::kNone;
  int runs = 0;
  struct Seen {
    std::string ConnID, RequestMethod, QueryString, PathInfo, ContentType, EventSend, Fields;
    uint32_t TotalBytes = 0, AvailableBytes = 0;
  } seen;
};
CallbackScript script;

void TestCallback(TAdv_WebSession&, TPub_Request& request, TPub_Response& response) {
  ++script.runs;
  script.seen.ConnID = request.ConnID;
  script.seen.RequestMethod = request.RequestMethod;
  script.seen.QueryString = request.QueryString;
  script.seen.PathInfo = request.PathInfo;
  script.seen.ContentType = request.ContentType;
  script.seen.TotalBytes = request.TotalBytes;
  script.seen.AvailableBytes = request.AvailableBytes;
  script.seen.EventSend = request.EventSend;
  script.seen.Fields = request.Fields.Text();
  if (script.failure == CallbackScript::Failure::kPlatform)
    throw platform::EConvertError("'x' is not a valid integer value");
  if (script.failure == CallbackScript::Failure::kStd) throw std::runtime_error("broken");
  response.Write(script.page);
}

// The exception page, whose seventh line names the exception's class and message.
std::string ExceptionPage(const std::string& classAndMessage) {
  return "HTTP/1.0 200 OK\r\n\r\n<html>\r\n   <head>\r\n      <title>ISAPI   ERROR</title>\r\n"
         "      <body>\r\n         <h2>" +
         classAndMessage + "</h2>\r\n      </body>\r\n   </head>\r\n</html>\r\n";
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    script = CallbackScript();
    state.Pub_WebEvent = &TestCallback;
  }
  isapi::DWORD Run(FakeHost& host) { return web_extension::RunWebSession(state, host.Block()); }
  std::string Page(FakeHost& host) {
    EXPECT_EQ(Run(host), isapi::HSE_STATUS_SUCCESS);
    EXPECT_EQ(host.writes.size(), 1u);
    return test_host::PageOf(host.Answer());
  }
  static std::string QueryEvent(const std::string& sender, const std::string& desc) {
    return html::QueryEventCipher(sender, desc);
  }
  // The request fails with the exception page alone, after a page "ABC" was cached: the
  // cached page is kept and the slot is free again.
  void ExpectExceptionPage(FakeHost& host, const std::string& classAndMessage) {
    EXPECT_EQ(Run(host), isapi::HSE_STATUS_ERROR);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0], ExceptionPage(classAndMessage));
    EXPECT_EQ(host.ecb.dwHttpStatusCode, 200u);
    EXPECT_EQ(state.CachedPage, "ABC\r\n");
    EXPECT_EQ(state.WebSession, nullptr);
  }

  ExtensionState state;
};

TEST_F(Session, AnswerFramingStatusAndLogLabel) {
  FakeHost host;
  ASSERT_EQ(Run(host), isapi::HSE_STATUS_SUCCESS);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0],
            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\nContent:\r\n\r\n"
            "ABC\r\n");
  EXPECT_EQ(host.ecb.dwHttpStatusCode, 200u);
  std::string label(host.ecb.lpszLogData, sizeof host.ecb.lpszLogData);
  EXPECT_EQ(label, std::string("GCC Log File") + std::string(80 - 12, '\0'));
  EXPECT_EQ(host.supportCalls, 0);
  EXPECT_EQ(host.variablesAsked.size(), 13u);
  EXPECT_EQ(state.WebSession, nullptr);  // the slot is free again
}

TEST_F(Session, RequestFieldsComeFromTheBlock) {
  FakeHost host;
  host.method = "pOsT";
  host.queryString = "a=%41";
  host.pathInfo = "/x/y";
  host.body = "plain";
  host.preloaded = 5;
  Run(host);
  EXPECT_EQ(script.seen.RequestMethod, "POST");
  EXPECT_EQ(script.seen.QueryString, "a=%41");  // not decoded
  EXPECT_EQ(script.seen.PathInfo, "/x/y");
  EXPECT_EQ(script.seen.ContentType, "");  // a null pointer
  EXPECT_EQ(script.seen.TotalBytes, 5u);
  EXPECT_EQ(script.seen.AvailableBytes, 5u);
  EXPECT_EQ(script.seen.ConnID, std::to_string(reinterpret_cast<uintptr_t>(&host)));
}

TEST_F(Session, TheCachedPageIsSentUntilAnEventComes) {
  FakeHost first;
  EXPECT_EQ(Page(first), "ABC\r\n");  // no page cached yet: the callback runs
  EXPECT_EQ(script.runs, 1);

  script.page = "other client";
  FakeHost plain;
  EXPECT_EQ(Page(plain), "ABC\r\n");
  FakeHost emptyPost;
  emptyPost.method = "POST";
  EXPECT_EQ(Page(emptyPost), "ABC\r\n");
  EXPECT_EQ(script.runs, 1);

  FakeHost event;
  event.queryString = QueryEvent("MainPage_Adv_Html_Button2", "Html_Button");
  EXPECT_EQ(Page(event), "other client\r\n");
  EXPECT_EQ(script.seen.EventSend, "MainPage_Adv_Html_Button2");
  EXPECT_EQ(script.runs, 2);

  script.page = "posted";
  FakeHost post;
  post.method = "post";
  post.body = "EventName=EVENT_OnBtnClick&EventSend=P_B&EventDesc=" + html::FormEventCipher("x");
  post.preloaded = static_cast<isapi::DWORD>(post.body.size());
  EXPECT_EQ(Page(post), "posted\r\n");
  EXPECT_EQ(script.runs, 3);

  FakeHost untouchedForm;
  untouchedForm.method = "POST";
  untouchedForm.body = "EventName=NOACTION&EventSend=&EventDesc=";
  untouchedForm.preloaded = static_cast<isapi::DWORD>(untouchedForm.body.size());
  EXPECT_EQ(Page(untouchedForm), "posted\r\n");
  EXPECT_EQ(script.runs, 3);
}

TEST_F(Session, MultipartEventFieldsCountAsAnEvent) {
  FakeHost seed;
  Page(seed);
  script.page = "from parts";
  FakeHost post;
  post.method = "POST";
  post.body = "--b\r\nContent-Disposition: form-data; name=\"EventName\"\r\n\r\nEVENT_OnBtnClick\r\n"
              "--b\r\nContent-Disposition: form-data; name=\"EventSend\"\r\n\r\nS\r\n"
              "--b\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nv\r\n--b--\r\n";
  post.preloaded = static_cast<isapi::DWORD>(post.body.size());
  EXPECT_EQ(Page(post), "from parts\r\n");
  EXPECT_EQ(script.seen.Fields, "t=v\r\n");
}

TEST_F(Session, AnotherMethodCarriesNoEvent) {
  FakeHost seed;
  seed.queryString = QueryEvent("S", "d");
  Page(seed);
  ASSERT_TRUE(state.HasPageEvent);
  script.page = "not this";
  FakeHost put;
  put.method = "PUT";
  put.queryString = QueryEvent("S", "d");
  EXPECT_EQ(Page(put), "ABC\r\n");
  EXPECT_FALSE(state.HasPageEvent);
  EXPECT_EQ(script.runs, 1);
}

TEST_F(Session, AnEmptyPageGivesTheBannerUntilAnEventProducesAPage) {
  const std::string banner = "<HTML><H5>Morven Web Application Framework V1.0</HTML>";
  script.page = "";
  FakeHost first;
  EXPECT_EQ(Page(first), banner);
  EXPECT_EQ(state.CachedPage, "\r\n");
  FakeHost again;
  EXPECT_EQ(Page(again), banner);
  EXPECT_EQ(script.runs, 1);
  EXPECT_NE(again.Answer().find("Content-Length: " + std::to_string(banner.size()) + "\r\n"),
            std::string::npos);
}

TEST_F(Session, AFailureGivesTheExceptionPageAndKeepsTheCachedPage) {
  FakeHost seed;
  Page(seed);
  struct Row {
    CallbackScript::Failure failure;
    std::string classAndMessage;
  } rows[] = {{CallbackScript::Failure::kPlatform, "EConvertError:'x' is not a valid integer value"},
              {CallbackScript::Failure::kStd, "Exception:broken"}};
  for (const Row& row : rows) {
    script.failure = row.failure;
    FakeHost host;
    host.queryString = QueryEvent("S", "d");
    ExpectExceptionPage(host, row.classAndMessage);
  }
}

// Bytes that differ from their neighbours, so that a byte lost or moved shows.
std::string PatternBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return body;
}

TEST_F(Session, ReadingTheBody) {
  using Place = web_extension::RequestBodyStore::Place;
  struct Row {
    const char* why;
    std::size_t bodySize;
    isapi::DWORD total, preloaded, readLimit;
    std::vector<isapi::DWORD> asked;
    std::size_t received;
    Place place = Place::kMemory;
    bool refused = false;
  } rows[] = {
      {"one call asks for all that is missing", 100, 100, 40, 0, {60}, 100},
      {"two missing bytes are not read", 42, 42, 40, 0, {}, 40},
      {"three missing bytes are read", 43, 43, 40, 0, {3}, 43},
      {"nothing preloaded: no call", 100, 100, 0, 0, {}, 0},
      {"preloaded bytes beyond the total are not taken", 50, 30, 50, 0, {}, 30},
      {"a host that delivers less is asked again", 100, 100, 40, 25, {60, 35, 10}, 100},
      {"a client that closed: reading stops at 0 bytes", 60, 100, 40, 0, {60, 40}, 60},
      {"one byte preloaded: the rest is asked for 64 KiB at a time", 200000, 200000, 1, 0,
       {65536, 65536, 65536, 3391}, 200000, Place::kTemporaryFile},
      {"a host that preloaded more than 64 KiB is asked for as many", 300000, 300000, 100000, 0,
       {100000, 100000}, 300000, Place::kTemporaryFile},
      {"a body of 64 KiB waits in memory", 65536, 65536, 1000, 0, {64536}, 65536},
      {"a longer one waits in a temporary file", 65537, 65537, 1000, 0, {64537}, 65537,
       Place::kTemporaryFile},
      {"an announced body of exactly 64 MiB is read", 100, 64u << 20, 40, 0, {65536, 65536}, 100,
       Place::kTemporaryFile},
      {"a longer announced body is refused unread", 100, (64u << 20) + 1, 40, 0, {}, 0,
       Place::kMemory, true},
      {"the largest announced length is refused unread", 100, 0xFFFFFFFFu, 100, 0, {}, 0,
       Place::kMemory, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    FakeHost host;
    host.method = "POST";
    host.body = PatternBody(row.bodySize);
    host.announceWholeBody = false;
    host.totalBytes = row.total;
    host.preloaded = row.preloaded;
    host.readLimit = row.readLimit;
    if (row.refused) {
      EXPECT_THROW(web_extension::ReadRequestBody(host.Block()), platform::Exception);
    } else {
      web_extension::RequestBodyStore body = web_extension::ReadRequestBody(host.Block());
      EXPECT_EQ(body.Where(), row.place);
      EXPECT_EQ(body.Size(), row.received);
      EXPECT_TRUE(body.View() == std::string_view(host.body).substr(0, row.received));
    }
    EXPECT_EQ(host.readSizesAsked, row.asked);
  }
}

// The body is read before the request takes the slot; everything from the server variables
// to the answer runs inside it.
TEST_F(Session, TheBodyIsReadBeforeTheSlotIsTaken) {
  FakeHost host;
  host.method = "POST";
  host.body = std::string(100, 'b');
  host.preloaded = 40;
  host.readLimit = 30;
  std::vector<std::string> heldSlot;
  host.onCall = [&](const char* name) {
    bool held = state.WebSession != nullptr;
    if (!held) {
      // The slot is free: another thread could take it now.
      EXPECT_TRUE(state.SlotLock.try_lock()) << name;
      state.SlotLock.unlock();
    }
    heldSlot.push_back(std::string(name) + (held ? " in the slot" : " outside"));
  };
  EXPECT_EQ(Page(host), "ABC\r\n");
  ASSERT_EQ(heldSlot.size(), 2u + 13u + 1u);
  EXPECT_EQ(heldSlot[0], "ReadClient outside");
  EXPECT_EQ(heldSlot[1], "ReadClient outside");
  EXPECT_EQ(heldSlot[2], "GetServerVariable in the slot");
  EXPECT_EQ(heldSlot.back(), "WriteClient in the slot");
  EXPECT_EQ(host.readSizesAsked, (std::vector<isapi::DWORD>{60, 30}));
}

// A read that fails before the slot (the host raised, or memory ran out) answers with the
// exception page once the request holds the slot, like any other failure.
TEST_F(Session, AFailedReadGivesTheExceptionPageFromInsideTheSlot) {
  FakeHost seed;
  Page(seed);
  for (bool outOfMemory : {false, true}) {
    FakeHost host;
    host.method = "POST";
    host.body = "EventName=EVENT_OnBtnClick&EventSend=P_B&EventDesc=" + html::FormEventCipher("x");
    host.preloaded = 10;
    host.onRead = [&](int) {
      if (outOfMemory) throw std::bad_alloc();
      throw platform::EConvertError("the host broke");
    };
    bool writtenInTheSlot = false;
    host.onCall = [&](const char* name) {
      if (std::string(name) == "WriteClient") writtenInTheSlot = state.WebSession != nullptr;
    };
    ExpectExceptionPage(host, outOfMemory ? "Exception:std::bad_alloc"
                                          : "EConvertError:the host broke");
    EXPECT_TRUE(writtenInTheSlot);
    EXPECT_TRUE(host.variablesAsked.empty());
    EXPECT_EQ(script.runs, 1);
  }
}

// A body announced over 64 MiB is not read at all: the exception page names the limit, and
// nothing of the request is parsed, run or cached, even an event in its preloaded bytes.
TEST_F(Session, ABodyOverTheLimitGetsTheExceptionPageAndNothingElse) {
  FakeHost seed;
  Page(seed);
  script.page = "posted";
  const std::string event =
      "EventName=EVENT_OnBtnClick&EventSend=P_B&EventDesc=" + html::FormEventCipher("x");
  struct Row {
    isapi::DWORD total;
    bool refused;
  } rows[] = {{(64u << 20) + 1, true}, {2000000000u, true}, {64u << 20, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    FakeHost host;
    host.method = "POST";
    host.body = event;
    host.preloaded = static_cast<isapi::DWORD>(event.size());
    host.announceWholeBody = false;
    host.totalBytes = row.total;
    if (!row.refused) {
      EXPECT_EQ(Page(host), "posted\r\n");
      EXPECT_EQ(host.readSizesAsked.size(), 1u);  // the client sent nothing more
      continue;
    }
    ExpectExceptionPage(host, "Exception:Request body too large: " + std::to_string(row.total) +
                                  " bytes announced, the limit is 67108864 bytes (64 MiB)");
    EXPECT_TRUE(host.readSizesAsked.empty());
    EXPECT_TRUE(host.variablesAsked.empty());
    EXPECT_EQ(script.runs, 1);
  }
}

TEST_F(Session, AReadClientFailureEndsTheBodyAndTheAnswerGoesOut) {
  FakeHost host;
  host.method = "POST";
  host.body = std::string(100, 'b');
  host.preloaded = 40;
  isapi::EXTENSION_CONTROL_BLOCK& ecb = host.Block();
  ecb.ReadClient = [](isapi::HCONN, isapi::LPVOID, isapi::LPDWORD) -> isapi::BOOL {
    return isapi::kFalse;
  };
  EXPECT_EQ(web_extension::RunWebSession(state, ecb), isapi::HSE_STATUS_SUCCESS);
  EXPECT_EQ(test_host::PageOf(host.Answer()), "ABC\r\n");
}

TEST_F(Session, AConnectionHandleWithItsHighestBitSetGivesUnsignedDigits) {
  static std::string written;
  isapi::EXTENSION_CONTROL_BLOCK ecb{};
  ecb.ConnID = reinterpret_cast<isapi::HCONN>(~uintptr_t{0} - 1);
  ecb.lpszMethod = const_cast<char*>("GET");
  ecb.GetServerVariable = [](isapi::HCONN, isapi::LPSTR, isapi::LPVOID, isapi::LPDWORD)
      -> isapi::BOOL { return isapi::kFalse; };
  ecb.WriteClient = [](isapi::HCONN, isapi::LPVOID b, isapi::LPDWORD n, isapi::DWORD)
      -> isapi::BOOL {
    written.assign(static_cast<const char*>(b), *n);
    return isapi::kTrue;
  };
  EXPECT_EQ(web_extension::RunWebSession(state, ecb), isapi::HSE_STATUS_SUCCESS);
  EXPECT_EQ(script.seen.ConnID, std::to_string(~uintptr_t{0} - 1));
  EXPECT_EQ(script.seen.QueryString, "");  // null texts read as empty
}

TEST(SessionExecute, WithoutACallbackSendsTheNilCallbackPageAndReadsNothing) {
  ExtensionState state;
  ASSERT_EQ(state.Pub_WebEvent.load(), nullptr);
  FakeHost host;
  host.method = "POST";
  host.body = std::string(100, 'b');
  host.preloaded = 40;
  std::string methodSeen = "not written";
  host.onCall = [&](const char* name) {
    if (std::string(name) == "WriteClient" && state.WebSession != nullptr)
      methodSeen = state.WebSession->Request->RequestMethod;
  };
  EXPECT_EQ(web_extension::RunWebSession(state, host.Block()), isapi::HSE_STATUS_SUCCESS);
  const std::string page = "<HTML>Web Application Error !!<P> Pub_WebEvent is nil !!</HTML>";
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0], "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(page.size()) + "\r\nContent:\r\n\r\n" + page);
  EXPECT_TRUE(host.readSizesAsked.empty());
  EXPECT_TRUE(host.variablesAsked.empty());
  EXPECT_EQ(methodSeen, "");  // no request field is filled
  EXPECT_EQ(host.ecb.dwHttpStatusCode, 200u);
  EXPECT_EQ(std::string(host.ecb.lpszLogData, 12), "GCC Log File");
  EXPECT_EQ(state.WebSession, nullptr);
}

TEST(SessionSlot, NewWebSessionReplacesTheSessionOfTheSlot) {
  std::unique_ptr<TAdv_WebSession> slot;
  web_extension::NewWebSession(slot);
  ASSERT_NE(slot, nullptr);
  slot->Request->EventName = "old";
  web_extension::NewWebSession(slot);
  EXPECT_TRUE(slot->Request->EventName.empty());
}

}  // namespace

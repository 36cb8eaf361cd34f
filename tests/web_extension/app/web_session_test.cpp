// The request processing of one session, run through the tests' own host with test
// callbacks: framing, the cached page, the banner and exception pages, the event tests by
// method, the body reading through ReadClient before the slot, where it waits, its limit, a
// body cut short and the room of the temporary folder, and the nil-callback page that no
// exported call can reach.
#include "web_extension/app/web_session.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_host.h"
#include "platform/base/exceptions.h"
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
    std::string ConnID, RequestMethod, QueryString, PathInfo, ContentType, EventSend, Fields,
        RemoteAddr;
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
  script.seen.RemoteAddr = request.ServerVar.RemoteAddr();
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

// The temporary folder's space as a test tells it; the file system's while it tells none.
// Every folder whose space is read is noted.
std::optional<web_extension::FolderSpace> toldSpace;
std::vector<std::string> spaceReads;
web_extension::FolderSpace SpaceOf(const std::string& folder) {
  spaceReads.push_back(folder);
  return toldSpace ? *toldSpace : web_extension::ReadFolderSpace(folder);
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    script = CallbackScript();
    toldSpace.reset();
    spaceReads.clear();
    state.Pub_WebEvent = &TestCallback;
  }
  void TearDown() override { toldSpace.reset(); }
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

  ExtensionState state{&SpaceOf};
};

TEST_F(Session, AnswerFramingStatusAndLogLabel) {
  FakeHost host;
  ASSERT_EQ(Run(host), isapi::HSE_STATUS_SUCCESS);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0],
            "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=big5\r\nContent-Length: 5\r\n"
            "Content:\r\n\r\n"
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
  post.body =
      "--b\r\nContent-Disposition: form-data; name=\"EventName\"\r\n\r\nEVENT_OnBtnClick\r\n"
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
  } rows[] = {
      {CallbackScript::Failure::kPlatform, "EConvertError:'x' is not a valid integer value"},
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
    std::size_t bodySize;  // what the client sends
    isapi::DWORD total, preloaded, readLimit = 0;
    std::vector<isapi::DWORD> asked;
    // A body that is read: its size and where it waits.
    std::size_t received = 0;
    Place place = Place::kMemory;
    // A read that fails: the message it fails with.
    std::string failure = {};
  } rows[] = {
      {.why = "one call asks for all that is missing",
       .bodySize = 100,
       .total = 100,
       .preloaded = 40,
       .asked = {60},
       .received = 100},
      {.why = "two missing bytes are not read",
       .bodySize = 42,
       .total = 42,
       .preloaded = 40,
       .asked = {},
       .received = 40},
      {.why = "three missing bytes are read",
       .bodySize = 43,
       .total = 43,
       .preloaded = 40,
       .asked = {3},
       .received = 43},
      {.why = "nothing preloaded: no call",
       .bodySize = 100,
       .total = 100,
       .preloaded = 0,
       .asked = {},
       .received = 0},
      {.why = "preloaded bytes beyond the total are not taken",
       .bodySize = 50,
       .total = 30,
       .preloaded = 50,
       .asked = {},
       .received = 30},
      {.why = "a host that delivers less is asked again",
       .bodySize = 100,
       .total = 100,
       .preloaded = 40,
       .readLimit = 25,
       .asked = {60, 35, 10},
       .received = 100},
      {.why = "a client that closed: the body is cut short",
       .bodySize = 60,
       .total = 100,
       .preloaded = 40,
       .asked = {60, 40},
       .failure = "Request body cut short: 60 of 100 announced bytes came"},
      {.why = "a client that closed 3 bytes short: the body is cut short",
       .bodySize = 97,
       .total = 100,
       .preloaded = 40,
       .asked = {60, 3},
       .failure = "Request body cut short: 97 of 100 announced bytes came"},
      {.why = "a client that closed 2 bytes short: the body goes on",
       .bodySize = 98,
       .total = 100,
       .preloaded = 40,
       .asked = {60, 2},
       .received = 98},
      {.why = "a body in the temporary file cut short",
       .bodySize = 100000,
       .total = 200000,
       .preloaded = 1000,
       .asked = {65536, 65536, 65536},
       .failure = "Request body cut short: 100000 of 200000 announced bytes came"},
      {.why = "one byte preloaded: the rest is asked for 64 KiB at a time",
       .bodySize = 200000,
       .total = 200000,
       .preloaded = 1,
       .asked = {65536, 65536, 65536, 3391},
       .received = 200000,
       .place = Place::kTemporaryFile},
      {.why = "a host that preloaded more than 64 KiB is asked for as many",
       .bodySize = 300000,
       .total = 300000,
       .preloaded = 100000,
       .asked = {100000, 100000},
       .received = 300000,
       .place = Place::kTemporaryFile},
      {.why = "a body of 64 KiB waits in memory",
       .bodySize = 65536,
       .total = 65536,
       .preloaded = 1000,
       .asked = {64536},
       .received = 65536},
      {.why = "a longer one waits in a temporary file",
       .bodySize = 65537,
       .total = 65537,
       .preloaded = 1000,
       .asked = {64537},
       .received = 65537,
       .place = Place::kTemporaryFile},
      {.why = "an announced body of exactly 64 MiB is read",
       .bodySize = 100,
       .total = 64u << 20,
       .preloaded = 40,
       .asked = {65536, 65536},
       .failure = "Request body cut short: 100 of 67108864 announced bytes came"},
      {.why = "a longer announced body is refused unread",
       .bodySize = 100,
       .total = (64u << 20) + 1,
       .preloaded = 40,
       .asked = {},
       .failure = "Request body too large: 67108865 bytes announced, the limit is 67108864 "
                  "bytes (64 MiB)"},
      {.why = "the largest announced length is refused unread",
       .bodySize = 100,
       .total = 0xFFFFFFFFu,
       .preloaded = 100,
       .asked = {},
       .failure = "Request body too large: 4294967295 bytes announced, the limit is 67108864 "
                  "bytes (64 MiB)"},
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
    if (!row.failure.empty()) {
      try {
        web_extension::ReadRequestBody(host.Block());
        ADD_FAILURE() << "the body was read";
      } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), row.failure);
      }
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
    ExpectExceptionPage(host,
                        outOfMemory ? "Exception:std::bad_alloc" : "EConvertError:the host broke");
    EXPECT_TRUE(writtenInTheSlot);
    EXPECT_TRUE(host.variablesAsked.empty());
    EXPECT_EQ(script.runs, 1);
  }
}

// A body announced over 64 MiB is not read at all: the exception page names the limit, and
// nothing of the request is parsed, run or cached, even an event in its preloaded bytes. One
// of exactly 64 MiB is read, up to where its client ends it.
TEST_F(Session, ABodyOverTheLimitGetsTheExceptionPageAndNothingElse) {
  FakeHost seed;
  Page(seed);
  script.page = "posted";
  const std::string event =
      "EventName=EVENT_OnBtnClick&EventSend=P_B&EventDesc=" + html::FormEventCipher("x");
  struct Row {
    isapi::DWORD total;
    std::string message;
    std::size_t reads, variables;
  } rows[] = {{(64u << 20) + 1,
               "Request body too large: 67108865 bytes announced, the limit is 67108864 "
               "bytes (64 MiB)",
               0, 0},
              {2000000000u,
               "Request body too large: 2000000000 bytes announced, the limit is 67108864 "
               "bytes (64 MiB)",
               0, 0},
              // Read before the slot for the client's address, once.
              {64u << 20, "Request body cut short: 55 of 67108864 announced bytes came", 1, 13}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    FakeHost host;
    host.method = "POST";
    host.body = event;
    host.preloaded = static_cast<isapi::DWORD>(event.size());
    host.announceWholeBody = false;
    host.totalBytes = row.total;
    ExpectExceptionPage(host, "Exception:" + row.message);
    EXPECT_EQ(host.readSizesAsked.size(), row.reads);
    EXPECT_EQ(host.variablesAsked.size(), row.variables);
    EXPECT_EQ(script.runs, 1);
  }
}

// A failed receive cuts the body short like a client that ended it.
TEST_F(Session, AReadClientFailureCutsTheBodyShort) {
  FakeHost seed;
  Page(seed);
  FakeHost host;
  host.method = "POST";
  host.body = std::string(100, 'b');
  host.preloaded = 40;
  isapi::EXTENSION_CONTROL_BLOCK& ecb = host.Block();
  ecb.ReadClient = [](isapi::HCONN, isapi::LPVOID, isapi::LPDWORD) -> isapi::BOOL {
    return isapi::kFalse;
  };
  EXPECT_EQ(web_extension::RunWebSession(state, ecb), isapi::HSE_STATUS_ERROR);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0],
            ExceptionPage("Exception:Request body cut short: 40 of 100 announced bytes came"));
  EXPECT_EQ(script.runs, 1);
}

// A multipart form of size bytes whose event fields come first, then one long text field.
std::string EventForm(std::size_t size) {
  std::string head =
      "--b\r\nContent-Disposition: form-data; name=\"EventName\"\r\n\r\nEVENT_OnBtnClick\r\n"
      "--b\r\nContent-Disposition: form-data; name=\"EventSend\"\r\n\r\nS\r\n"
      "--b\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\n";
  const std::string tail = "\r\n--b--\r\n";
  return head + PatternBody(size - head.size() - tail.size()) + tail;
}

// A body its client ends early (or whose receive fails) while more than 2 bytes are missing
// is not parsed: its event does not run, no field is read, the cached page stays, and what
// it held of the temporary folder is given back.
TEST_F(Session, ACutBodyIsNotActedOn) {
  FakeHost seed;
  Page(seed);
  script.page = "from a cut form";
  struct Row {
    const char* why;
    std::size_t size, sent;
    isapi::DWORD preloaded;
    bool receiveFails;
    std::size_t variables;  // a body for the temporary folder reads them before the slot
  } rows[] = {
      {"in memory, the client ended", 52836, 26268, 16384, false, 0},
      {"in memory, the receive failed", 52836, 26268, 16384, true, 0},
      {"in memory, preloaded whole but for 3 bytes", 52836, 52833, 16384, false, 0},
      {"in the temporary file, the client ended", 1268545, 634104, 16384, false, 13},
      {"in the temporary file, the receive failed", 1268545, 634104, 16384, true, 13},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    FakeHost host;
    host.method = "POST";
    host.serverVars["REMOTE_ADDR"] = "10.0.0.7";
    host.body = EventForm(row.size).substr(0, row.sent);
    host.announceWholeBody = false;
    host.totalBytes = static_cast<isapi::DWORD>(row.size);
    host.preloaded = row.preloaded;
    host.failWhenEmpty = row.receiveFails;
    ExpectExceptionPage(host, "Exception:Request body cut short: " + std::to_string(row.sent) +
                                  " of " + std::to_string(row.size) + " announced bytes came");
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(host.variablesAsked.size(), row.variables);
    EXPECT_EQ(state.SpoolBudget.PendingBytes(), 0u);
    EXPECT_EQ(state.SpoolBudget.AddressCount(), 0u);
  }
  // The same form whole runs its event.
  FakeHost whole;
  whole.method = "POST";
  whole.body = EventForm(52836);
  whole.preloaded = 16384;
  EXPECT_EQ(Page(whole), "from a cut form\r\n");
}

// A body for the temporary folder needs the client's address before the slot: the 13 server
// variables are read there once, and the request takes them from there. While the body is on
// its way it counts against its address with its announced length, and against the folder
// only with the piece it is writing: the folder's space is read for each piece, and while
// ReadClient waits for the client, the body holds nothing of the folder. It counts no more
// once the request has finished.
TEST_F(Session, ABodyForTheTemporaryFolderCountsWhileItIsOnItsWay) {
  FakeHost host;
  host.method = "POST";
  host.serverVars["REMOTE_ADDR"] = "10.0.0.7";
  host.body = PatternBody(100000);
  host.preloaded = 1000;
  std::vector<std::string> calls;
  host.onCall = [&](const char* name) {
    calls.push_back(std::string(name) +
                    (state.WebSession != nullptr ? " in the slot" : " outside"));
  };
  std::vector<uint64_t> pending, announced;
  host.onRead = [&](int) {
    pending.push_back(state.SpoolBudget.PendingBytes());
    announced.push_back(state.SpoolBudget.AnnouncedFrom("10.0.0.7"));
  };
  toldSpace = web_extension::FolderSpace{uint64_t{1} << 40, uint64_t{1} << 40};
  EXPECT_EQ(Page(host), "ABC\r\n");
  std::vector<std::string> expected(13, "GetServerVariable outside");
  expected.insert(expected.end(),
                  {"ReadClient outside", "ReadClient outside", "WriteClient in the slot"});
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(host.readSizesAsked, (std::vector<isapi::DWORD>{65536, 33464}));
  EXPECT_EQ(script.seen.RemoteAddr, "10.0.0.7");
  EXPECT_EQ(spaceReads, (std::vector<std::string>(3, web_extension::TemporaryFolder())));
  EXPECT_EQ(pending, (std::vector<uint64_t>{0, 0}));
  EXPECT_EQ(announced, (std::vector<uint64_t>{100000, 100000}));
  EXPECT_EQ(state.SpoolBudget.PendingBytes(), 0u);
  EXPECT_EQ(state.SpoolBudget.AddressCount(), 0u);
}

// A body for the temporary folder whose next piece would leave too little free there is
// refused when that piece comes, and one that would pass its address's bound before anything
// is read: its bytes so far and its room go at once, before the request answers, and the
// request reads no further. Other addresses go on, and so does the address once its bodies
// have gone. A body kept in memory counts nowhere.
TEST_F(Session, ABodyWhosePieceTheTemporaryFolderCannotTakeIsRefusedThen) {
  FakeHost seed;
  Page(seed);
  const std::string folder = web_extension::TemporaryFolder();
  auto post = [](FakeHost& host, const std::string& address, std::size_t size) {
    host.method = "POST";
    host.serverVars["REMOTE_ADDR"] = address;
    host.body = PatternBody(size);
    host.preloaded = 1000;
  };
  auto refused = [&](FakeHost& host, const std::string& message,
                     const std::vector<isapi::DWORD>& asked) {
    // At the answer the body holds nothing more than the other bodies held before it came.
    const uint64_t pendingBefore = state.SpoolBudget.PendingBytes();
    const std::size_t addressesBefore = state.SpoolBudget.AddressCount();
    bool heldAtTheAnswer = true;
    host.onCall = [&](const char* name) {
      if (std::string(name) == "WriteClient")
        heldAtTheAnswer = state.SpoolBudget.PendingBytes() != pendingBefore ||
                          state.SpoolBudget.AddressCount() != addressesBefore;
    };
    ExpectExceptionPage(host, "Exception:" + message);
    EXPECT_EQ(host.readSizesAsked, asked);
    EXPECT_EQ(host.variablesAsked.size(), 13u);
    EXPECT_FALSE(heldAtTheAnswer);
  };
  auto folderFull = [&](const std::string& figures) {
    return "Cannot take the request body in the temporary folder \"" + folder + "\": " + figures +
           ", and 200000 bytes must stay free";
  };
  // 200000 bytes of a 2000000-byte file system must stay free; the told space stays as it is.
  toldSpace = web_extension::FolderSpace{200999, 2000000};
  FakeHost noRoomAtAll;
  post(noRoomAtAll, "10.0.0.7", 100000);
  refused(noRoomAtAll,
          folderFull("200999 bytes are free there, 0 bytes are held for other bodies on their "
                     "way, 1000 bytes are needed for the next 1000 of this body after 0 of 100000 "
                     "announced"),
          {});
  toldSpace = web_extension::FolderSpace{201000, 2000000};
  FakeHost roomForOnePiece;
  post(roomForOnePiece, "10.0.0.7", 100000);
  refused(roomForOnePiece,
          folderFull("201000 bytes are free there, 0 bytes are held for other bodies on their "
                     "way, 65536 bytes are needed for the next 65536 of this body after 1000 of "
                     "100000 announced"),
          {65536});
  FakeHost small;  // in memory: not counted
  post(small, "10.0.0.7", 65536);
  EXPECT_EQ(Page(small), "ABC\r\n");
  toldSpace = web_extension::FolderSpace{265536, 2000000};
  FakeHost fits;
  post(fits, "10.0.0.7", 100000);
  EXPECT_EQ(Page(fits), "ABC\r\n");
  {
    auto held = state.SpoolBudget.Reserve(folder, "10.0.0.9", 1000);
    held.Take(1);
    FakeHost behindAnother;
    post(behindAnother, "10.0.0.7", 100000);
    refused(behindAnother,
            folderFull("265536 bytes are free there, 1 bytes are held for other bodies on their "
                       "way, 65536 bytes are needed for the next 65536 of this body after 1000 of "
                       "100000 announced"),
            {65536});
  }

  // The address: four bodies of 64 MiB on their way fill its 256 MiB.
  toldSpace = web_extension::FolderSpace{uint64_t{1} << 40, uint64_t{1} << 40};
  std::vector<web_extension::TemporaryFolderBudget::Reservation> onTheirWay;
  for (int i = 0; i < 4; ++i)
    onTheirWay.push_back(state.SpoolBudget.Reserve(folder, "10.0.0.7", 64u << 20));
  FakeHost fifth;
  post(fifth, "10.0.0.7", 100000);
  ExpectExceptionPage(fifth,
                      "Exception:Too many request bodies on their way from 10.0.0.7: 268535456 "
                      "bytes announced together, the bound is 268435456 bytes (256 MiB)");
  EXPECT_TRUE(fifth.readSizesAsked.empty());
  EXPECT_EQ(fifth.variablesAsked.size(), 13u);
  FakeHost otherAddress;
  post(otherAddress, "10.0.0.8", 100000);
  EXPECT_EQ(Page(otherAddress), "ABC\r\n");
  onTheirWay.pop_back();
  FakeHost afterOneWent;
  post(afterOneWent, "10.0.0.7", 100000);
  EXPECT_EQ(Page(afterOneWent), "ABC\r\n");
  EXPECT_EQ(state.SpoolBudget.AnnouncedFrom("10.0.0.7"), 3u * (64u << 20));
  onTheirWay.clear();
  EXPECT_EQ(state.SpoolBudget.AddressCount(), 0u);
  EXPECT_EQ(state.SpoolBudget.PendingBytes(), 0u);
}

TEST_F(Session, AConnectionHandleWithItsHighestBitSetGivesUnsignedDigits) {
  static std::string written;
  isapi::EXTENSION_CONTROL_BLOCK ecb{};
  ecb.ConnID = reinterpret_cast<isapi::HCONN>(~uintptr_t{0} - 1);
  ecb.lpszMethod = const_cast<char*>("GET");
  ecb.GetServerVariable = [](isapi::HCONN, isapi::LPSTR, isapi::LPVOID,
                             isapi::LPDWORD) -> isapi::BOOL { return isapi::kFalse; };
  ecb.WriteClient = [](isapi::HCONN, isapi::LPVOID b, isapi::LPDWORD n,
                       isapi::DWORD) -> isapi::BOOL {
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
  EXPECT_EQ(host.writes[0],
            "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=big5\r\n"
            "Content-Length: " +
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

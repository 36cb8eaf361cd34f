// The request and response objects and the reading of server variables through the block.
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "web_extension/app/pub_request.h"

namespace {

using web_extension::TPub_Request;
using web_extension::TPub_Response;

// The host knows four names. ReadServerVars still asks for every entry of kServerVarNames, in
// table order, and fills each field from the answer.
TEST(ServerVars, ThirteenCallsInTableOrderAndEmptyForUnknownNames) {
  test_host::FakeHost host;
  host.serverVars = {{"REMOTE_ADDR", "127.0.0.1"}, {"SERVER_PROTOCOL", "HTTP/1.0"},
                     {"SCRIPT_NAME", "/"},        {"ALL_HTTP", "Host: a\r\n"}};
  web_extension::TServerVar vars;
  // A stale value in slot 1 shows that a name the host does not know overwrites its field with an
  // empty string and does not leave it as it was.
  vars.Fields[1] = "stale";
  web_extension::ReadServerVars(host.Block(), vars);
  std::vector<std::string> names(web_extension::kServerVarNames.begin(),
                                 web_extension::kServerVarNames.end());
  EXPECT_EQ(host.variablesAsked, names);
  // Field is 1-based: Field(1) reads Fields[0], as the PubRequest test also shows.
  EXPECT_EQ(vars.Field(1), "127.0.0.1");
  EXPECT_EQ(vars.Field(2), "");  // unknown to this host
  EXPECT_EQ(vars.Field(6), "HTTP/1.0");
  EXPECT_EQ(vars.Field(10), "/");
  EXPECT_EQ(vars.Field(13), "Host: a\r\n");
}

// A host answer of the given bytes with TRUE, whatever the buffer's size.
std::string rawAnswer;
// Copies at most *size bytes, so an answer longer than the caller's buffer is cut to that buffer.
isapi::BOOL RawAnswer(isapi::HCONN, isapi::LPSTR, isapi::LPVOID buffer, isapi::LPDWORD size) {
  std::memcpy(buffer, rawAnswer.data(), std::min<std::size_t>(*size, rawAnswer.size()));
  *size = 7;  // a returned size is not used
  return isapi::kTrue;
}
isapi::BOOL Refuses(isapi::HCONN, isapi::LPSTR, isapi::LPVOID buffer, isapi::LPDWORD) {
  std::memcpy(buffer, "garbage", 8);
  return isapi::kFalse;
}

// A value ends at its first NUL, as "ab\0cd" gives "ab". A 1025-byte answer without a NUL still
// comes back whole. A refusal gives an empty string even though the buffer was written.
TEST(ServerVars, ValueLengthsAndRefusals) {
  isapi::EXTENSION_CONTROL_BLOCK ecb{};
  ecb.GetServerVariable = &RawAnswer;
  rawAnswer = std::string(1024, 'v') + '\0';
  EXPECT_EQ(web_extension::GetServerVar(ecb, "ALL_HTTP"), std::string(1024, 'v'));
  rawAnswer = std::string(1025, 'w');  // no NUL in the 1025 bytes
  EXPECT_EQ(web_extension::GetServerVar(ecb, "ALL_HTTP"), std::string(1025, 'w'));
  rawAnswer = std::string("ab\0cd", 5);
  EXPECT_EQ(web_extension::GetServerVar(ecb, "X"), "ab");
  ecb.GetServerVariable = &Refuses;
  EXPECT_EQ(web_extension::GetServerVar(ecb, "X"), "");
}

// Clear resets only Fields. The event fields, the query string and the server variables keep their
// values.
TEST(PubRequest, StartsEmptyAndClearEmptiesOnlyFields) {
  TPub_Request request;
  EXPECT_TRUE(request.ConnID.empty());
  EXPECT_EQ(request.TotalBytes, 0u);
  EXPECT_EQ(request.Fields.Count(), 0);
  request.Fields.Add("a=1");
  request.EventName = "EVENT_OnBtnClick";
  request.EventSend = "S";
  request.EventDesc = "D";
  request.QueryString = "q";
  request.ServerVar.Fields[0] = "127.0.0.1";
  request.Clear();
  EXPECT_EQ(request.Fields.Count(), 0);
  EXPECT_EQ(request.EventName, "EVENT_OnBtnClick");
  EXPECT_EQ(request.EventSend, "S");
  EXPECT_EQ(request.EventDesc, "D");
  EXPECT_EQ(request.QueryString, "q");
  EXPECT_EQ(request.ServerVar.Field(1), "127.0.0.1");
}

// PageText ends every entry with CR LF, so a single empty entry still gives "\r\n".
TEST(PubResponse, PageTextIsEveryEntryFollowedByCrLf) {
  TPub_Response response;
  EXPECT_EQ(response.PageText(), "");
  response.Write("a");
  response.Write("b");
  EXPECT_EQ(response.PageText(), "a\r\nb\r\n");
  response.Clear();
  response.Write("");
  EXPECT_EQ(response.PageText(), "\r\n");
  response.Clear();
  response.Write("x\r\ny\nz");  // an entry with line breaks stays one entry
  EXPECT_EQ(response.Lines.Count(), 1);
  EXPECT_EQ(response.PageText(), "x\r\ny\nz\r\n");
}

}  // namespace

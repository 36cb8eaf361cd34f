// The host's protocol rules and the PHP answer rules as tables, without sockets.
#include <gtest/gtest.h>

#include <cstring>

#include "http_server/core/isapi_protocol.h"
#include "http_server/core/php_answer.h"

namespace http_server {
namespace {

// The rows show how the name is matched: it is a search for the upper-case name anywhere in the
// block, in any letter case. So the first hit wins even inside a longer name, as in
// Proxy-Authorization or X-Cookie. The value ends at the first CR or LF and loses its surrounding
// blanks. A missing header, a blanks-only value and an empty block all give "".
TEST(GetHeaderValue, FirstOccurrenceAnywhereTrimmedWithItsCase) {
  struct Row {
    const char* what;
    std::string headers, name, value;
  } rows[] = {
      {"plain", "Host: a\r\nCookie: k=V; x=1\r\nAccept: */*", "COOKIE:", "k=V; x=1"},
      {"lower-case name", "cookie:   abc  \r\n", "COOKIE:", "abc"},
      {"last line without line end", "Host: a\r\nContent-Type: text/plain",
       "CONTENT-TYPE:", "text/plain"},
      {"inside a longer name", "Proxy-Authorization: Basic eA==\r\nAuthorization: Basic zz",
       "AUTHORIZATION:", "Basic eA=="},
      {"X-Cookie counts", "X-Cookie: x\r\nCookie: c", "COOKIE:", "x"},
      {"lone LF ends the value", "Cookie: a\nHost: h", "COOKIE:", "a"},
      {"missing", "Host: a", "COOKIE:", ""},
      {"blanks only", "Cookie:    \r\nHost: a", "COOKIE:", ""},
      {"empty block", "", "COOKIE:", ""},
  };
  // Streaming the row's label into each expectation makes a failure name its row, not only the
  // loop.
  for (const auto& r : rows) EXPECT_EQ(GetHeaderValue(r.headers, r.name), r.value) << r.what;
}

// The fields are the client address, the header block and the query. The block has no final line
// end, so Authorization ends at the block's end. Content-Length keeps its leading zeros so that
// the variable is seen to be the raw header text.
const TServerVariableSource kSource{
    "127.0.0.1",
    "Host: x\r\nCookie: id=7\r\nContent-Length: 0040\r\nContent-Type: text/plain\r\n"
    "Authorization: Basic dTpw",
    "a=1&b=%41"};

// Names match in any letter case ("remote_addr", "Http_X_Forwarded_For"). REMOTE_HOST, REMOTE_USER
// and HTTP_X_FORWARDED_FOR all answer the client address. ALL_HTTP answers the block whole.
// CONTENT_LENGTH keeps "0040", so header rows answer the header's text unparsed. HTTP_ACCEPT,
// whose header is absent, and names outside the table, the empty name included, answer nullopt.
TEST(ServerVariables, TableAnswersInAnyLetterCase) {
  struct Row {
    std::string name;
    std::optional<std::string> value;
  } rows[] = {
      {"SCRIPT_NAME", "/"},
      {"REMOTE_HOST", "127.0.0.1"},
      {"remote_addr", "127.0.0.1"},
      {"REMOTE_USER", "127.0.0.1"},
      {"Http_X_Forwarded_For", "127.0.0.1"},
      {"ALL_HTTP", kSource.headerBlock},
      {"HTTP_AUTHORIZATION", "Basic dTpw"},
      {"HTTP_COOKIE", "id=7"},
      {"CONTENT_LENGTH", "0040"},
      {"CONTENT_TYPE", "text/plain"},
      {"SERVER_PROTOCOL", "HTTP/1.0"},
      {"QUERY_STRING", "a=1&b=%41"},
      {"SERVER_NAME", std::nullopt},
      {"SERVER_PORT", std::nullopt},
      {"SERVER_SOFTWARE", std::nullopt},
      {"HTTP_ACCEPT", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(LookUpServerVariable(r.name, kSource), r.value) << r.name;
}

// Header-backed names give nullopt when the header is absent or holds only blanks. ALL_HTTP and
// QUERY_STRING give "" for an empty source. The buffer rule below turns these into FALSE and TRUE.
TEST(ServerVariables, HeaderRowsNeedAValueOtherRowsAnswerEvenWhenEmpty) {
  TServerVariableSource empty{"127.0.0.1", "", ""};
  EXPECT_EQ(LookUpServerVariable("HTTP_COOKIE", empty), std::nullopt);
  EXPECT_EQ(LookUpServerVariable("CONTENT_TYPE", {"1.2.3.4", "Content-Type:  \r\n", ""}),
            std::nullopt);
  EXPECT_EQ(LookUpServerVariable("ALL_HTTP", empty), "");
  EXPECT_EQ(LookUpServerVariable("QUERY_STRING", empty), "");
}

TEST(ServerVariables, BufferRuleForFittingTooSmallAndMissingValues) {
  struct Row {
    const char* what;
    std::optional<std::string> value;
    isapi::DWORD capacity;
    isapi::BOOL result;
    isapi::DWORD size;
    std::string buffer;  // the text in the buffer afterwards
  } rows[] = {
      {"fits exactly", "127.0.0.1", 10, isapi::kTrue, 10, "127.0.0.1"},
      {"one byte short", "127.0.0.1", 9, isapi::kFalse, 10, ""},
      {"far too small", "127.0.0.1", 5, isapi::kFalse, 10, ""},
      {"empty value", "", 1, isapi::kTrue, 1, ""},
      {"empty value, no room", "", 0, isapi::kFalse, 1, "untouched"},
      {"no value", std::nullopt, 64, isapi::kFalse, 0, ""},
  };
  for (const auto& r : rows) {
    // A 64-byte buffer covers the largest capacity in the table. The "untouched" fill shows
    // whether the call wrote anything.
    char buffer[64];
    std::strcpy(buffer, "untouched");
    isapi::DWORD size = r.capacity;
    EXPECT_EQ(CopyServerVariable(r.value, buffer, &size), r.result) << r.what;
    EXPECT_EQ(size, r.size) << r.what;
    EXPECT_EQ(std::string(buffer), r.buffer) << r.what;
  }
}

// A null buffer still reports the size needed, 4 for "abc" with its terminator. A null size
// pointer gives FALSE.
TEST(ServerVariables, NullBufferOrSizeNeverCrashes) {
  isapi::DWORD size = 100;
  EXPECT_EQ(CopyServerVariable(std::string("abc"), nullptr, &size), isapi::kFalse);
  EXPECT_EQ(size, 4u);
  char buffer[8];
  EXPECT_EQ(CopyServerVariable(std::string("abc"), buffer, nullptr), isapi::kFalse);
}

// Only code 1 (redirect) and code 3 (header) produce text. For code 3, buffer is the status and
// dataType the header text. A null status becomes "200 OK", and null header text leaves just the
// status line. A redirect with no URL still writes an empty Location line.
TEST(SupportFunction, RedirectAndResponseHeaderTextsOtherCodesNothing) {
  const char* headers = "Content-Type: text/plain\r\n\r\n";
  struct Row {
    const char* what;
    isapi::DWORD code;
    const char* buffer;
    const char* dataType;
    std::optional<std::string> text;
  } rows[] = {
      {"redirect", 1, "/x", nullptr, "HTTP/1.0 302 Moved temporarily\r\nLocation: /x\r\n"},
      {"redirect without url", 1, nullptr, nullptr,
       "HTTP/1.0 302 Moved temporarily\r\nLocation: \r\n"},
      {"header", 3, "404 Not Found", headers,
       "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\n"},
      {"header, default status", 3, nullptr, headers,
       "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"},
      {"header, no header text", 3, "204 No Content", nullptr, "HTTP/1.0 204 No Content\r\n"},
      {"send url", 2, "/x", nullptr, std::nullopt},
      {"done with session", 4, nullptr, nullptr, std::nullopt},
      {"unknown", 1000, "x", "y", std::nullopt},
  };
  for (const auto& r : rows)
    EXPECT_EQ(SupportFunctionText(r.code, r.buffer, r.dataType), r.text) << r.what;
}

// The answer is "HTTP/1.0 <status>\r\n" put before the output, which is left untouched. The status
// comes from the first line starting "Status:", in any letter case and trimmed. It must lie before
// the first blank line, CRLF CRLF or LF LF, whichever comes first. An empty value or no match
// gives 200. Empty output gives an empty answer with no status line. The NUL row builds its string
// with an explicit length of 10, so the byte after "x" is kept.
TEST(PhpAnswer, StatusLineFromTheHeaderBlockOrTwoHundred) {
  struct Row {
    const char* what;
    std::string output, answer;
  } rows[] = {
      {"no status", "Content-type: text/html\r\n\r\n<p>x</p>",
       "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<p>x</p>"},
      {"status line", "X-A: 1\r\nStatus: 404 Not Found  \r\nContent-type: text/html\r\n\r\nz",
       "HTTP/1.0 404 Not Found\r\nX-A: 1\r\nStatus: 404 Not Found  \r\nContent-type: "
       "text/html\r\n\r\nz"},
      {"any letter case, LF lines", "status:302 Found\nLocation: /a\n\nbody",
       "HTTP/1.0 302 Found\r\nstatus:302 Found\nLocation: /a\n\nbody"},
      {"first of two", "Status: 201 Created\r\nStatus: 500 X\r\n\r\n",
       "HTTP/1.0 201 Created\r\nStatus: 201 Created\r\nStatus: 500 X\r\n\r\n"},
      {"status in the page only", "Content-type: text/html\r\n\r\nStatus: 500 X\r\n",
       "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\nStatus: 500 X\r\n"},
      {"LF LF before CR LF CR LF", "A: b\n\nStatus: 500 X\r\n\r\n",
       "HTTP/1.0 200 OK\r\nA: b\n\nStatus: 500 X\r\n\r\n"},
      {"not a Status header", "X-Status: 500 X\r\n\r\n",
       "HTTP/1.0 200 OK\r\nX-Status: 500 X\r\n\r\n"},
      {"empty status value", "Status:   \r\n\r\n", "HTTP/1.0 200 OK\r\nStatus:   \r\n\r\n"},
      {"no blank line", "PHP Warning: x", "HTTP/1.0 200 OK\r\nPHP Warning: x"},
      {"NUL kept", std::string("A: b\r\n\r\nx\0y", 10),
       "HTTP/1.0 200 OK\r\n" + std::string("A: b\r\n\r\nx\0y", 10)},
      {"empty output", "", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(PhpAnswer(r.output), r.answer) << r.what;
}

// A relative path is joined to the folder, with backslashes turned into slashes. A path starting
// with "/" is kept even outside the folder. An empty folder leaves the relative path alone.
TEST(PhpAnswer, ScriptPathJoinsTheMainPageFolderUnlessFull) {
  struct Row {
    std::string docFolder, filePath, path;
  } rows[] = {
      {"/site/", "sub/x.php", "/site/sub/x.php"},
      {"/site/", "sub\\x.php", "/site/sub/x.php"},
      {"/site/", "/site/index.php", "/site/index.php"},
      {"/site/", "/settings/sub/x.php", "/settings/sub/x.php"},
      {"", "x.php", "x.php"},
      {"/site/", "a b.php", "/site/a b.php"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(PhpScriptPath(r.docFolder, r.filePath), r.path) << r.filePath;
}

}  // namespace
}  // namespace http_server

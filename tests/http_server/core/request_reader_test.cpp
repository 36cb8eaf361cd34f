// The request reader, the %-decoder and the substitution routines, as tables of raw inputs.
#include <gtest/gtest.h>

#include <limits>

#include "http_server/core/sock_util.h"
#include "platform/base/exceptions.h"

namespace http_server {
namespace {

// One expected field holds each value THttpRequest produces from the raw bytes. bodyMissing
// records whether no body part was seen after the blank line.
struct ParseCase {
  const char* name;
  std::string raw;
  std::string path, method, query, body, headers;
  int32_t contentLength;
  bool bodyMissing;
};

// On failure gtest prints the case name instead of the raw bytes, which may hold CR, LF or NUL.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseHttpRequestTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseHttpRequestTest, GivesTheFields) {
  const ParseCase& c = GetParam();
  THttpRequest r = ParseHttpRequest(c.raw);
  EXPECT_EQ(r.Path, c.path);
  EXPECT_EQ(r.Method, c.method);
  EXPECT_EQ(r.Query, c.query);
  EXPECT_EQ(r.Body, c.body);
  EXPECT_EQ(r.Headers, c.headers);
  EXPECT_EQ(r.ContentLength, c.contentLength);
  EXPECT_EQ(r.BodyMissing, c.bodyMissing);
}

// The rows show these rules. Leading slashes go and backslashes become slashes, and the method is
// upper-cased. The query is split at "?" undecoded. Content-Length matches in any case and after
// blanks, and a body line supplies it only when no header does. A NUL ends the header lines. A
// final CR LF is dropped when the body reaches its length or no length was given.
const ParseCase kParseCases[] = {
    {"root", "GET / HTTP/1.0\r\n\r\n", "", "GET", "", "", "", 0, true},
    {"lower-case method, backslashes, query", "get //a\\b/c.htm?x=1&y=a+b HTTP/1.1\r\n\r\n",
     "a/b/c.htm", "GET", "x=1&y=a+b", "", "", 0, true},
    {"no blank in the request line", "GET/index.htm\r\n\r\n", "GET/index.htm", "", "", "", "", 0,
     true},
    {"headers between request line and blank line",
     "GET /a.htm HTTP/1.0\r\nHost: x\r\nAccept: */*\r\n\r\n", "a.htm", "GET", "", "",
     "Host: x\r\nAccept: */*", 0, true},
    {"lower-case Content-Length with blanks before it",
     "POST /p HTTP/1.0\r\n   content-length: 1\r\n\r\n1", "p", "POST", "", "1",
     "   content-length: 1", 1, false},
    {"a body line gives the length when no header does",
     "POST /p HTTP/1.0\r\nX: y\r\n\r\nContent-Length: 7\r\n", "p", "POST", "", "Content-Length: 7",
     "X: y", 7, false},
    {"the header's length holds over a body line's",
     "POST /p HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc\r\nContent-Length: 9\r\n", "p", "POST", "",
     "abc\r\nContent-Length: 9", "Content-Length: 3", 3, false},
    {"a body line after the header's length is never read",
     "POST /p HTTP/1.0\r\nContent-Length: 2\r\n\r\nab\r\nContent-Length: x", "p", "POST", "",
     "ab\r\nContent-Length: x", "Content-Length: 2", 2, false},
    {"a NUL in the header hides the length after it",
     std::string("POST /p HTTP/1.0\r\n\0\r\nContent-Length: 2\r\n\r\nab", 44), "p", "POST", "",
     "ab", std::string("\0\r\nContent-Length: 2", 20), 0, false},
    {"hexadecimal length", "POST /p HTTP/1.0\r\nContent-Length: $10\r\n\r\n", "p", "POST", "", "",
     "Content-Length: $10", 16, true},
    {"a body ending in CR LF loses it", "POST /p HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc\r\n", "p",
     "POST", "", "abc", "Content-Length: 3", 3, false},
    {"a body of only CR LF is empty and present",
     "POST /p HTTP/1.0\r\nContent-Length: 2\r\n\r\n\r\n", "p", "POST", "", "", "Content-Length: 2",
     2, false},
    {"a partial body ending in CR LF keeps it",
     "POST /p HTTP/1.0\r\nContent-Length: 10\r\n\r\nabc\r\n", "p", "POST", "", "abc\r\n",
     "Content-Length: 10", 10, false},
    {"a body one byte short of its length keeps its final CR LF",
     "POST /p HTTP/1.0\r\nContent-Length: 6\r\n\r\nabc\r\n", "p", "POST", "", "abc\r\n",
     "Content-Length: 6", 6, false},
    {"a body that just reaches its length loses its final CR LF",
     "POST /p HTTP/1.0\r\nContent-Length: 5\r\n\r\nabc\r\n", "p", "POST", "", "abc",
     "Content-Length: 5", 5, false},
    {"a partial body of only CR LF keeps it", "POST /p HTTP/1.0\r\nContent-Length: 4\r\n\r\n\r\n",
     "p", "POST", "", "\r\n", "Content-Length: 4", 4, false},
    {"a body without a length loses its final CR LF", "POST /p HTTP/1.0\r\nX: y\r\n\r\nabc\r\n",
     "p", "POST", "", "abc", "X: y", 0, false},
    {"a negative length announces none", "POST /p HTTP/1.0\r\nContent-Length: -1\r\n\r\nab\r\n",
     "p", "POST", "", "ab", "Content-Length: -1", -1, false},
    {"no blank line: no body", "GET /a HTTP/1.0\r\nHost: x", "a", "GET", "", "", "Host: ", 0, true},
    {"a NUL ends the lines but not the bytes", std::string("GET /a HTTP/1.0\r\n\0x\r\n\r\n", 23),
     "a", "GET", "", "", std::string("\0x", 2), 0, true},
    {"query after a decoded-looking path", "GET /%41.htm?q=%20 HTTP/1.0\r\n\r\n", "%41.htm", "GET",
     "q=%20", "", "", 0, true},
    // The blanks after the colon are not among the ten characters read.
    {"a length of ten digits is read whole",
     "POST /p HTTP/1.0\r\nContent-Length: 1073741824\r\n\r\n", "p", "POST", "", "",
     "Content-Length: 1073741824", 1073741824, true},
    {"ten digits after several blanks",
     "POST /p HTTP/1.0\r\nContent-Length:    2147483647\r\n\r\nab", "p", "POST", "", "ab",
     "Content-Length:    2147483647", 2147483647, false},
    {"of eleven digits the first ten are read",
     "POST /p HTTP/1.0\r\nContent-Length: 10000000000\r\n\r\n", "p", "POST", "", "",
     "Content-Length: 10000000000", 1000000000, true},
};

INSTANTIATE_TEST_SUITE_P(Table, ParseHttpRequestTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& param) {
                           // Names are built from the index because the case names hold blanks,
                           // which test names cannot.
                           return "case" + std::to_string(param.index);
                         });

TEST(ParseHttpRequestFailures, ReportThePlatformErrors) {
  try {
    ParseHttpRequest("POST /p HTTP/1.0\r\nContent-Length: twelve\r\n\r\n");
    FAIL() << "no error";
  } catch (const platform::EConvertError& e) {
    // The message quotes the text after the colon, including its leading blank.
    EXPECT_EQ(e.Message(), "' twelve' is not a valid integer value");
  }
  // More than 10 characters after the colon are cut to 10 before they are read.
  EXPECT_EQ(
      ParseHttpRequest("POST / HTTP/1.0\r\nContent-Length:00000000012345\r\n\r\n").ContentLength,
      1);
  try {
    // A leading NUL leaves no request line to index, so the list error is raised.
    ParseHttpRequest(std::string("\0GET / HTTP/1.0\r\n\r\n", 19));
    FAIL() << "no error";
  } catch (const platform::EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (0)");
  }
}

// A length that is no 32-bit integer fails the request; the message names the characters
// taken: the blanks after the colon and at most ten more.
TEST(ParseHttpRequestFailures, ALengthTooLargeFailsWithTheConversionError) {
  // The first row is cut to ten nines before conversion. The others are ten digits that exceed the
  // largest 32-bit value, 2147483647.
  const std::pair<std::string, std::string> cases[] = {
      {"Content-Length: 99999999999999999999", "' 9999999999' is not a valid integer value"},
      {"Content-Length: 3000000000", "' 3000000000' is not a valid integer value"},
      {"Content-Length:   2147483648", "'   2147483648' is not a valid integer value"},
      {"Content-Length:2147483648", "'2147483648' is not a valid integer value"},
  };
  for (const auto& [header, message] : cases) {
    try {
      ParseHttpRequest("POST /p HTTP/1.0\r\n" + header + "\r\n\r\n");
      ADD_FAILURE() << header << ": no error";
    } catch (const platform::EConvertError& e) {
      EXPECT_EQ(e.Message(), message) << header;
    }
  }
}

// What the lingering close goes by: the length as the client wrote it, all its digits, and
// the body bytes of the first receive; known also where the length fails the request.
TEST(BodyProgressOf, TakesTheLengthAsWrittenAndTheBodyBytes) {
  // Unlike the parser, all digits are read here. Values past the 64-bit maximum are clamped to it,
  // and a leading number is taken from "+12" or "12abc". Both hex notations give 16, and a
  // negative or unreadable length gives 0.
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  struct Case {
    std::string header;
    std::string body;
    int64_t announced;
  };
  const Case cases[] = {
      {.header = "Content-Length: 1000000000", .body = "abc", .announced = 1000000000},
      {.header = "Content-Length: 10000000000", .body = "", .announced = 10000000000},
      {.header = "Content-Length: 3000000000", .body = "x", .announced = 3000000000},
      {.header = "Content-Length:   12345678901234567", .body = "", .announced = 12345678901234567},
      {.header = "Content-Length: 9223372036854775807", .body = "", .announced = kLargest},
      {.header = "Content-Length: 9223372036854775808", .body = "", .announced = kLargest},
      {.header = "Content-Length: 99999999999999999999", .body = "ab", .announced = kLargest},
      {.header = "Content-Length: " + std::string(4000, '9'), .body = "", .announced = kLargest},
      {.header = "Content-Length: +12", .body = "", .announced = 12},
      {.header = "Content-Length: 12abc", .body = "", .announced = 12},
      {.header = "Content-Length: $10", .body = "", .announced = 16},
      {.header = "Content-Length: 0x10", .body = "", .announced = 16},
      {.header = "Content-Length: -5", .body = "abcdef", .announced = 0},
      {.header = "Content-Length: twelve", .body = "", .announced = 0},
      {.header = "X-None: 1", .body = "abcd", .announced = 0},
  };
  for (const Case& c : cases) {
    const std::string raw = "POST /p HTTP/1.0\r\n" + c.header + "\r\n\r\n" + c.body;
    TBodyProgress progress = BodyProgressOf(raw);
    EXPECT_EQ(progress.Announced, c.announced) << c.header.substr(0, 60);
    EXPECT_EQ(progress.Received, c.body.size()) << c.header.substr(0, 60);
  }
  // With no blank line there is no body, so nothing counts as received.
  EXPECT_EQ(BodyProgressOf("POST /p HTTP/1.0\r\nContent-Length: 5\r\n").Received, 0u);
  // The parsed request carries the same.
  THttpRequest request =
      ParseHttpRequest("POST /p HTTP/1.0\r\nContent-Length: 10000000000\r\n\r\nabc\r\n");
  EXPECT_EQ(request.BodyProgress.Announced, 10000000000);
  // Received is 5 because it counts the raw bytes "abc\r\n", before the parser drops the final CR
  // LF.
  EXPECT_EQ(request.BodyProgress.Received, 5u);
}

TEST(DecodeURL, DecodesAndRejectsBadEscapes) {
  EXPECT_EQ(DecodeURL("%41%42"), "AB");
  EXPECT_EQ(DecodeURL("a+b"), "a b");
  EXPECT_EQ(DecodeURL("%00"), std::string(1, '\0'));
  // Escapes are decoded in either case, so "%2e%2E" yields "..".
  EXPECT_EQ(DecodeURL("%2e%2E/x"), "../x");
  EXPECT_EQ(DecodeURL("a+b%20c.htm"), "a b c.htm");
  // A "%" needs two hex digits after it. A short, invalid or missing pair raises the same
  // conversion error.
  for (const char* bad : {"%4", "%G1", "%", "ab%1"}) {
    try {
      DecodeURL(bad);
      ADD_FAILURE() << bad;
    } catch (const platform::EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid hex digit in URL") << bad;
    }
  }
}

TEST(Substitute, ReplacesFirstAndAll) {
  struct Case {
    std::string s, oldText, newText;
    bool first;
    std::string afterFirst;
    bool all;
    std::string afterAll;
  };
  // Both routines report whether they changed anything. When the new text equals or contains the
  // old, or the old is empty, both report false and leave the text as it was.
  const Case cases[] = {
      {"a\\b\\c", "\\", "/", true, "a/b\\c", true, "a/b/c"},
      {"abc", "x", "y", false, "abc", false, "abc"},
      {"aaa", "a", "a", false, "aaa", false, "aaa"},  // New equal to Old
      {"ab", "a", "xa", false, "ab", false, "ab"},    // New contains Old
      {"abc", "", "x", false, "abc", false, "abc"},   // an empty Old never occurs
      {"x//y", "//", "/", true, "x/y", true, "x/y"},
      // each replacement joins its neighbours into a new occurrence while the text shrinks
      {std::string(10, 'b') + "a", "ba", "a", true, std::string(9, 'b') + "a", true, "a"},
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    EXPECT_EQ(SubstituteFirst(s, c.oldText, c.newText), c.first) << c.s;
    EXPECT_EQ(s, c.afterFirst);
    s = c.s;
    EXPECT_EQ(SubstituteAll(s, c.oldText, c.newText), c.all) << c.s;
    EXPECT_EQ(s, c.afterAll);
  }
}

}  // namespace
}  // namespace http_server

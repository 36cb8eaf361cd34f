/*
 * Runs one row of a hostile table against the site. RunRow gives the row a fresh loopback source
 * address, sends it with Exchange and passes the reply to CheckAnswer. CheckAnswer requires that
 * the connection ended, that neither the site's marker nor the canary extension's text appears,
 * and that Mismatch accepts the bytes for the row's Expect value. RunRow then requires
 * CheckServerSound to come back empty. It returns the source address so that callers can send
 * again from it.
 */
#include "hostile_rows.h"

namespace hostile {
namespace {

// std::string::compare clamps the count to the text's length, so a text shorter than start simply
// compares unequal.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The size check comes first because text.size() - end.size() would wrap around for a shorter
// text.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the answer is what the row expects; a description of the mismatch when not.
std::string Mismatch(Expect expect, const std::string& bytes) {
  const std::string html = "text/html";
  bool matches = true;
  switch (expect) {
    case Expect::kIndexPage:
      matches = bytes == HostileSite::FileAnswer(HostileSite::kIndexPage, html);
      break;
    case Expect::kNotFound:
      matches = bytes == HostileSite::FileAnswer(HostileSite::kNotFoundPage, html);
      break;
    case Expect::kSiteMissing:
      matches = bytes == HostileSite::FileAnswer(HostileSite::kSiteMissingPage, html);
      break;
    case Expect::kBadEscape:
      matches = bytes == ErrorPage("Invalid hex digit in URL --> Data Thread");
      break;
    case Expect::kErrorPage:
      matches = StartsWith(bytes, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n") &&
                EndsWith(bytes, " --> Data Thread");
      break;
    case Expect::kExtensionPage:
      matches = StartsWith(bytes, "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=big5\r\n") &&
                bytes.find("<HTML id=\"") != std::string::npos;
      break;
    case Expect::kExceptionPage:
      matches = StartsWith(bytes, "HTTP/1.0 200 OK\r\n\r\n<html>\r\n") &&
                bytes.find("<title>ISAPI   ERROR</title>") != std::string::npos;
      break;
    case Expect::kPhpAnswer:
      matches = StartsWith(bytes, "HTTP/1.0 200 OK\r\n") && EndsWith(bytes, "\r\n\r\nphp 42");
      break;
    case Expect::kNothing:
      matches = bytes.empty();
      break;
    case Expect::kAnything:
      break;
  }
  // An empty string means the answer matched; CheckAnswer compares the result with "".
  if (matches) return {};
  return "unexpected answer: [" + bytes.substr(0, 400) + "]";
}

}  // namespace

// Content-Length counts the bytes of errorText, so "abc" gives "Content-Length: 3"; the layout
// follows HostileSite::FileAnswer.
std::string ErrorPage(const std::string& errorText) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(errorText.size()) + "\r\nContent:\r\n\r\n" + errorText;
}

void CheckAnswer(const HostileSite& site, const Row& row, const zeviq_test::RawReply& reply) {
  // This is required even for kAnything: a row whose connection never ended fails here.
  EXPECT_TRUE(reply.closed) << row.label << ": the connection did not end";
  EXPECT_EQ(reply.bytes.find(site.Marker()), std::string::npos)
      << row.label << ": the canary was sent";
  EXPECT_EQ(reply.bytes.find(kCanaryExtensionText), std::string::npos)
      << row.label << ": the canary extension ran";
  EXPECT_EQ(Mismatch(row.expect, reply.bytes), "") << row.label;
}

std::string RunRow(HostileSite& site, const Row& row) {
  // Each row gets its own address, so a row that gets its address refused (the hacker names)
  // cannot spoil the rows after it.
  std::string from = NextSourceAddress();
  zeviq_test::RawClientOptions options;
  options.sourceAddress = from;
  zeviq_test::RawReply reply = zeviq_test::Exchange(site.Port(), row.request, options);
  CheckAnswer(site, row, reply);
  EXPECT_EQ(site.CheckServerSound(), "") << "after " << row.label;
  return from;
}

}  // namespace hostile

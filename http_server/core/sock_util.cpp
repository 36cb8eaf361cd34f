#include "http_server/core/sock_util.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/base/exceptions.h"
#include "platform/base/int_notation.h"
#include "platform/base/string_list.h"
#include "platform/base/text.h"

namespace http_server {

std::string SockRecvText(platform::SocketHandle sock,
                         std::optional<std::chrono::milliseconds> silence) {
  std::string buffer(kReceiveSize, '\0');
  std::optional<long> n =
      silence ? platform::ReceiveWithin(sock, buffer.data(), buffer.size(), *silence)
              : platform::ReceiveSome(sock, buffer.data(), buffer.size());
  if (!n || *n <= 0) return {};
  buffer.resize(static_cast<std::size_t>(*n));
  return buffer;
}

bool SockSendText(platform::SocketHandle sock, const std::string& textValue) {
  if (text::IsBlank(textValue)) return false;
  return platform::SendAll(sock, textValue);
}

bool SockSendLine(platform::SocketHandle sock, const std::string& textValue) {
  return SockSendText(sock, textValue + "\r\n");
}

bool SubstituteFirst(std::string& s, const std::string& oldText, const std::string& newText) {
  if (text::Pos(oldText, newText) > 0) return false;
  std::size_t at = text::Pos(oldText, s);
  if (at == 0) return false;
  s.replace(at - 1, oldText.size(), newText);
  return true;
}

bool SubstituteAll(std::string& s, const std::string& oldText, const std::string& newText) {
  // Again and again until nothing is replaced, with no cap: a replacement may join its
  // neighbours into a new occurrence that the next round takes ("ba" by "a" in "bba"), so a
  // cap by the text's length stops too early. Each round consumes the occurrence it replaces,
  // so the loop ends whenever New is shorter than Old (the text shrinks) or one character
  // replaces another (the server's own uses: one occurrence fewer every round). A longer New
  // that re-forms Old with its neighbours could go on for ever ("aba" by "baab" in "aaba");
  // no caller passes one.
  bool replaced = false;
  while (SubstituteFirst(s, oldText, newText)) replaced = true;
  return replaced;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void ThrowBadEscape() { throw platform::EConvertError("Invalid hex digit in URL"); }

}  // namespace

std::string DecodeURL(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size()) ThrowBadEscape();  // fewer than two characters follow
      int high = HexValue(s[i + 1]);
      int low = HexValue(s[i + 2]);
      if (high < 0 || low < 0) ThrowBadEscape();
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+') {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

struct TRequestLine {
  std::string method;
  std::string target;
};

TRequestLine SplitRequestLine(const std::string& line) {
  TRequestLine parts;
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos) {
    parts.target = line;
  } else {
    parts.method = text::UpperCase(text::Trim(std::string_view(line).substr(0, blank)));
    parts.target = line.substr(blank + 1);
  }
  std::size_t second = parts.target.find(' ');
  if (second != std::string::npos) parts.target.resize(second);
  return parts;
}

// The text after the colon of the first line of the received text, the request line
// included, that names a length; nothing when none does. The lines are looked at one by one:
// a length in the header ends the search before the body, which may be many thousand bytes.
std::optional<std::string> FindContentLengthValue(std::string_view received) {
  platform::LineCursor lines(received);
  while (std::optional<std::string_view> raw = lines.Next()) {
    std::string line = text::Trim(*raw);
    if (text::UpperCase(text::Copy(line, 1, 15)) != "CONTENT-LENGTH:") continue;
    return line.substr(15);
  }
  return std::nullopt;
}

// At most this many characters of the value are read, not counting the blanks before it.
constexpr std::size_t kLengthCharacters = 10;

std::size_t LeadingBlanks(std::string_view value) {
  return std::min(value.find_first_not_of(' '), value.size());
}

// The value read from the blanks after the colon and at most ten characters after them; the
// conversion error names all of those characters, blanks included.
int32_t ReadContentLength(std::string_view value) {
  return platform::StrToInt(value.substr(0, LeadingBlanks(value) + kLengthCharacters));
}

// The length as written: every decimal digit after the blanks and an optional "+", however
// many, saturating. Another notation (hexadecimal, a sign "-") counts with the value that
// its first ten characters give, when they give a positive one.
int64_t WrittenLength(std::string_view value) {
  std::string_view rest = value.substr(LeadingBlanks(value));
  if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
  const bool decimal = !rest.empty() && rest[0] >= '0' && rest[0] <= '9' &&
                       !(rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X'));
  if (!decimal) {
    std::optional<int32_t> read =
        platform::TryStrToInt(value.substr(0, LeadingBlanks(value) + kLengthCharacters));
    return read && *read > 0 ? *read : 0;
  }
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  int64_t length = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    length = length > (kLargest - digit) / 10 ? kLargest : length * 10 + digit;
  }
  return length;
}

// The body bytes of the first receive: those after the blank line that ends the header block.
std::size_t BodyBytesOf(const std::string& received) {
  std::size_t blankLine = received.find("\r\n\r\n");
  return blankLine == std::string::npos ? 0 : received.size() - (blankLine + 4);
}

TBodyProgress ProgressOf(const std::optional<std::string>& lengthValue,
                         const std::string& received) {
  return {.Announced = lengthValue ? WrittenLength(*lengthValue) : 0,
          .Received = BodyBytesOf(received)};
}

}  // namespace

TBodyProgress BodyProgressOf(const std::string& received) {
  return ProgressOf(FindContentLengthValue(received), received);
}

THttpRequest ParseHttpRequest(const std::string& r) {
  std::optional<std::string_view> firstLine = platform::LineCursor(r).Next();
  if (!firstLine) platform::ThrowListIndex(0);
  THttpRequest request;
  TRequestLine requestLine = SplitRequestLine(std::string(*firstLine));
  request.Method = requestLine.method;
  std::string target = requestLine.target;
  SubstituteAll(target, "\\", "/");
  target.erase(0, std::min(target.find_first_not_of('/'), target.size()));
  std::size_t question = target.find('?');
  if (question != std::string::npos) {
    request.Query = target.substr(question + 1);
    target.resize(question);
  }
  request.Path = target;

  // Positions below count from 1, as the reader's rules are written.
  const long long length = static_cast<long long>(r.size());
  std::size_t blankLine = r.find("\r\n\r\n");
  const long long e =
      blankLine == std::string::npos ? length : static_cast<long long>(blankLine) + 1;
  const long long headerStart = static_cast<long long>(firstLine->size()) + 3;
  request.Headers = text::Copy(r, headerStart, e - headerStart);
  std::optional<std::string> lengthValue = FindContentLengthValue(r);
  if (lengthValue) request.ContentLength = ReadContentLength(*lengthValue);
  request.BodyProgress = ProgressOf(lengthValue, r);

  const bool hasBodyBytes = blankLine != std::string::npos && e + 4 <= length;
  // A final CR LF goes only from a body that is all here: one still partial keeps every
  // byte, or a reader of its rest would wait for two bytes the client never sends.
  const bool bodyComplete =
      request.ContentLength <= 0 ||
      request.BodyProgress.Received >= static_cast<std::size_t>(request.ContentLength);
  long long n = length;
  if (length > 1 && text::EndsWith(r, "\r\n") && bodyComplete) n -= 2;
  if (hasBodyBytes) request.Body = text::Copy(r, e + 4, n - (e + 4) + 1);
  request.BodyMissing = !hasBodyBytes;
  return request;
}

bool ReadHttpRequest(platform::SocketHandle sock, THttpRequest& request, TBodyProgress& progress,
                     std::chrono::milliseconds bodySilence) {
  std::string received = SockRecvText(sock);
  if (received.empty()) return false;
  // Before the parse, which may fail: a length that fails the request still tells what the
  // client goes on sending while it waits for the error page.
  progress = BodyProgressOf(received);
  request = ParseHttpRequest(received);
  if (request.ContentLength > 0 && request.BodyMissing) {
    request.Body = SockRecvText(sock, bodySilence);
    request.BodyProgress.Received = request.Body.size();
  }
  progress = request.BodyProgress;
  return true;
}

}  // namespace http_server

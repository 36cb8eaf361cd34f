/*
 * Serves the host side of the ISAPI server-variable and support-function requests without touching
 * sockets or workers. A look-up matches the upper-cased name against a fixed table whose rows say
 * where each value comes from: a fixed text, the remote address, the raw header block, one header
 * in that block, or the query. CopyServerVariable then applies the caller-buffer size rule to the
 * value found, and SupportFunctionText builds the status text that is appended to the answer.
 */
#include "http_server/core/isapi_protocol.h"

#include <cstring>

#include "platform/base/text.h"

namespace http_server {
namespace {

enum class Source { kFixed, kRemoteAddr, kHeaderBlock, kHeader, kQuery };

struct VariableRow {
  const char* name;
  Source source;
  const char* detail;  // the fixed value, or the header name searched for
};

// Names are stored in upper case, since LookUpServerVariable compares them with the upper-cased
// name asked for; REMOTE_HOST, REMOTE_USER and HTTP_X_FORWARDED_FOR all answer the remote address.
const VariableRow kVariables[] = {
    {"SCRIPT_NAME", Source::kFixed, "/"},
    {"REMOTE_HOST", Source::kRemoteAddr, nullptr},
    {"REMOTE_USER", Source::kRemoteAddr, nullptr},
    {"REMOTE_ADDR", Source::kRemoteAddr, nullptr},
    {"HTTP_X_FORWARDED_FOR", Source::kRemoteAddr, nullptr},
    {"ALL_HTTP", Source::kHeaderBlock, nullptr},
    {"HTTP_AUTHORIZATION", Source::kHeader, "AUTHORIZATION:"},
    {"HTTP_COOKIE", Source::kHeader, "COOKIE:"},
    {"CONTENT_LENGTH", Source::kHeader, "CONTENT-LENGTH:"},
    {"CONTENT_TYPE", Source::kHeader, "CONTENT-TYPE:"},
    {"SERVER_PROTOCOL", Source::kFixed, "HTTP/1.0"},
    {"QUERY_STRING", Source::kQuery, nullptr},
};

std::optional<std::string> ValueOf(const VariableRow& row, const TServerVariableSource& source) {
  switch (row.source) {
    case Source::kFixed:
      return std::string(row.detail);
    case Source::kRemoteAddr:
      return source.remoteAddr;
    case Source::kHeaderBlock:
      return source.headerBlock;
    case Source::kQuery:
      return source.queryText;
    case Source::kHeader: {
      std::string value = GetHeaderValue(source.headerBlock, row.detail);
      // An empty header counts as absent, so CONTENT_TYPE on a request without that header gives
      // no value and the look-up fails.
      if (value.empty()) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string GetHeaderValue(const std::string& headers, const std::string& name) {
  if (name.empty()) return {};
  // The search runs on an upper-cased copy, but the value is cut from the block as received, so
  // "Cookie:  a=B\r\n" searched with "COOKIE:" gives "a=B".
  std::size_t at = text::UpperCase(headers).find(name);
  if (at == std::string::npos) return {};
  std::size_t start = at + name.size();
  std::size_t end = headers.find_first_of("\r\n", start);
  if (end == std::string::npos) end = headers.size();
  return text::Trim(headers.substr(start, end - start));
}

std::optional<std::string> LookUpServerVariable(const std::string& name,
                                                const TServerVariableSource& source) {
  std::string upper = text::UpperCase(name);
  for (const VariableRow& row : kVariables)
    if (upper == row.name) return ValueOf(row, source);
  return std::nullopt;
}

isapi::BOOL CopyServerVariable(const std::optional<std::string>& value, void* buffer,
                               isapi::DWORD* size) {
  if (size == nullptr) return isapi::kFalse;
  // A null buffer counts as zero capacity, so the call only reports the size needed.
  isapi::DWORD capacity = buffer != nullptr ? *size : 0;
  char* bytes = static_cast<char*>(buffer);
  if (capacity >= 1) bytes[0] = '\0';
  *size = 0;
  if (!value) return isapi::kFalse;
  // A value too long for a 32-bit size cannot be handed over at all.
  if (value->size() >= 0xFFFFFFFFu) return isapi::kFalse;
  isapi::DWORD needed = static_cast<isapi::DWORD>(value->size() + 1);
  *size = needed;
  // Example: "abc" needs 4; with *size 3, nothing is copied, *size becomes 4 and the answer is
  // FALSE.
  if (needed > capacity) return isapi::kFalse;
  std::memcpy(bytes, value->c_str(), needed);
  return isapi::kTrue;
}

std::string RedirectText(const std::string& url) {
  return "HTTP/1.0 302 Moved temporarily\r\nLocation: " + url + "\r\n";
}

std::string ResponseHeaderText(const char* status, const char* headerText) {
  return std::string("HTTP/1.0 ") + (status != nullptr ? status : "200 OK") + "\r\n" +
         (headerText != nullptr ? headerText : "");
}

std::optional<std::string> SupportFunctionText(isapi::DWORD request, const void* buffer,
                                               const void* dataType) {
  const char* first = static_cast<const char*>(buffer);
  switch (request) {
    case isapi::HSE_REQ_SEND_URL_REDIRECT_RESP:
      return RedirectText(first != nullptr ? first : "");
    case isapi::HSE_REQ_SEND_RESPONSE_HEADER:
      return ResponseHeaderText(first, static_cast<const char*>(dataType));
    default:
      return std::nullopt;
  }
}

}  // namespace http_server

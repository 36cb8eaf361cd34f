// The host's side of the ISAPI 2.0 protocol as pure functions of their inputs: header look-up,
// the server-variable table with its buffer rule, and the texts that ServerSupportFunction
// adds to the answer. The callbacks in isapi_host.cpp are thin wrappers around these.
#pragma once

#include <optional>
#include <string>

#include "platform/isapi/isapi.h"

namespace http_server {

// The value of the header `name` (upper case with its colon, as "COOKIE:") in a raw header
// block: the text after the first occurrence of name anywhere in the upper-cased block, up
// to the next CR or LF, taken from the block as received and trimmed. Empty when absent.
std::string GetHeaderValue(const std::string& headers, const std::string& name);

// What the server variables are read from: the worker's view of its request.
struct TServerVariableSource {
  std::string remoteAddr;
  std::string headerBlock;
  std::string queryText;
};

// The value of a server variable, its name matched in any letter case; nothing for a name
// outside the table, or for a header row whose header is missing or empty.
std::optional<std::string> LookUpServerVariable(const std::string& name,
                                                const TServerVariableSource& source);

// Hands a value to the caller's buffer under the published rule. The buffer is emptied and
// *size set to 0 first; without a value the answer is FALSE. A value that fits with its NUL
// is copied, *size becomes its length plus 1 and the answer is TRUE; one that does not fit is
// not copied, *size tells the capacity needed and the answer is FALSE. A null buffer has no
// capacity.
isapi::BOOL CopyServerVariable(const std::optional<std::string>& value, void* buffer,
                               isapi::DWORD* size);

// "HTTP/1.0 302 Moved temporarily" CR LF "Location: <url>" CR LF, with no blank line after.
std::string RedirectText(const std::string& url);
// "HTTP/1.0 " + the status (a null status is "200 OK") + CR LF + the header text unchanged.
std::string ResponseHeaderText(const char* status, const char* headerText);

// The text ServerSupportFunction appends for a request code; nothing for a code other than
// HSE_REQ_SEND_URL_REDIRECT_RESP and HSE_REQ_SEND_RESPONSE_HEADER. buffer and dataType point
// at NUL-terminated texts (either may be null, counting as empty or the default status).
std::optional<std::string> SupportFunctionText(isapi::DWORD request, const void* buffer,
                                               const void* dataType);

}  // namespace http_server

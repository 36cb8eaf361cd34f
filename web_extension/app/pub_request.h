// The request and response objects of one extension call: what the ISAPI host told about
// the request, the posted fields and the page event, and the page text the application
// writes back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/string_list.h"
#include "platform/components/persistent.h"
#include "platform/isapi/isapi.h"

namespace web_extension {

// The 13 server variables every request reads, in the order of their fields.
inline constexpr std::array<const char*, 13> kServerVarNames = {
    "REMOTE_ADDR",     "REMOTE_HOST",     "REMOTE_USER",  "SERVER_NAME",    "SERVER_PORT",
    "SERVER_PROTOCOL", "SERVER_SOFTWARE", "CONTENT_TYPE", "CONTENT_LENGTH", "SCRIPT_NAME",
    "HTTP_ACCEPT",     "QUERY_STRING",    "ALL_HTTP"};

// Field 1 to field 13 hold the host's answers for kServerVarNames, unconverted.
struct TServerVar {
  std::array<std::string, kServerVarNames.size()> Fields;

  const std::string& Field(int number) const {
    return Fields.at(static_cast<std::size_t>(number - 1));
  }
  // The client's address, as the host tells it.
  const std::string& RemoteAddr() const { return Field(1); }
};
static_assert(std::string_view(kServerVarNames[0]) == "REMOTE_ADDR");

class TPub_Request : public platform::TPersistent {
  PLATFORM_CLASS(TPub_Request, platform::TPersistent)

 public:
  TServerVar ServerVar;
  std::string ConnID;
  std::string RequestMethod;
  std::string ContentType;
  std::string QueryString;
  std::string PathInfo;
  std::string PathTranslated;
  uint32_t TotalBytes = 0;
  uint32_t AvailableBytes = 0;
  platform::StringList Fields;  // one "name=value" line per posted multipart field
  std::string EventName;
  std::string EventSend;
  std::string EventDesc;

  // Empties Fields only; every other field keeps its value.
  void Clear() { Fields.Clear(); }

  // The two page-event readers: the deciphered query string of a GET and the three posted
  // fields of the hidden event form. Each changes only what it finds.
  void ParseQueryEvent();
  void ParseFormEvent(std::string_view body);
  // Takes a multipart form-data body apart into Fields, the event fields and upload files.
  void ParseMultipart(std::string_view body);

  bool HasEvent() const { return !EventName.empty() && !EventSend.empty(); }
};

class TPub_Response : public platform::TPersistent {
  PLATFORM_CLASS(TPub_Response, platform::TPersistent)

 public:
  platform::StringList Lines;

  void Clear() { Lines.Clear(); }
  // Appends the text as one entry, line breaks and all.
  void Write(std::string text) { Lines.Add(std::move(text)); }
  // Every entry followed by CR LF; empty for no entries.
  std::string PageText() const { return Lines.Text(); }
};

// The value of one server variable, empty when the host answers FALSE.
std::string GetServerVar(isapi::EXTENSION_CONTROL_BLOCK& ecb, const char* name);
void ReadServerVars(isapi::EXTENSION_CONTROL_BLOCK& ecb, TServerVar& vars);

}  // namespace web_extension

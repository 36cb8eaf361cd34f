// The page-event protocol. Writing side: the event text "EVENT_OnBtnClick=" + sender + "@"
// + escaped description, enciphered whole for the query form, and the description
// enciphered alone for the posted hidden form "adv_EVENT_PAGE". Reading side: the two
// parsers that fill a request's event fields, pure functions over the texts they read.
#pragma once

#include <string>
#include <string_view>

namespace html {

inline constexpr std::string_view kPageEventName = "EVENT_OnBtnClick";

// The extension's cipher routine: Encrypt true enciphers, false deciphers; an empty key
// means the extension's default key. Never raises: a failure gives the empty text.
std::string EncryptStr(std::string_view text, std::string_view key, bool encrypt);

// The page-event key of the build ("KW" unless configured otherwise).
std::string_view PageEventKey();

// "EVENT_OnBtnClick=" + sender + "@" + HtmlEscapeStr(description).
std::string PageEventText(std::string_view sender, std::string_view description);
// The query string of a query-form event: the event text enciphered under the key.
std::string QueryEventCipher(std::string_view sender, std::string_view description);
// The third argument of DoPageEvent: the description enciphered alone, not escaped.
std::string FormEventCipher(std::string_view description);

// The request fields that the event parsers read and fill.
struct PageEventFields {
  std::string EventName;
  std::string EventSend;
  std::string EventDesc;

  // A request carries an event when its name and sender are both non-empty.
  bool HasEvent() const { return !EventName.empty() && !EventSend.empty(); }
};

// TPub_Request.ParseQueryEvent: deciphers the whole query string; an event text of more
// than 13 characters that begins "EVENT_" replaces the three fields ("=" switches to the
// sender, "@" to the description). Then a non-empty description is unescaped.
void ParseQueryEvent(std::string_view queryString, PageEventFields& fields);

// TPub_Request.ParseFormEvent: when the body names EventName, EventSend and EventDesc, reads
// its name=value pairs (nothing %-decoded) and sets the fields; the description is
// deciphered, not unescaped.
void ParseFormEvent(std::string_view body, PageEventFields& fields);

// Undoes HtmlEscapeStr and a few further codes, in ten fixed passes.
std::string UnescapeEventDesc(std::string_view text);

}  // namespace html

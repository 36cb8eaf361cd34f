/*
 * Builds and reads page-event texts. The writers escape or encipher the text under PageEventKey,
 * and the two parsers decipher with the same key and split the result into PageEventFields.
 * ParseQueryEvent expects the whole enciphered event text; ParseFormEvent expects name=value pairs
 * whose EventDesc holds the description enciphered alone.
 */
#include "web_extension/controls/page_event.h"

#include "build_config.h"
#include "platform/base/str_cipher.h"
#include "web_extension/controls/html_text.h"

namespace html {

std::string EncryptStr(std::string_view textValue, std::string_view key, bool encrypt) {
  return platform::CipherText(
      textValue, key, build_config::kExtensionDefaultKey,
      encrypt ? platform::CipherDirection::kEncipher : platform::CipherDirection::kDecipher);
}

// The same key on both sides; a change here breaks the reading of texts enciphered before.
std::string_view PageEventKey() { return build_config::kPageEventKey; }

std::string PageEventText(std::string_view sender, std::string_view description) {
  return std::string(kPageEventName) + "=" + std::string(sender) + "@" +
         HtmlEscapeStr(description);
}

std::string QueryEventCipher(std::string_view sender, std::string_view description) {
  return EncryptStr(PageEventText(sender, description), PageEventKey(), true);
}

std::string FormEventCipher(std::string_view description) {
  return EncryptStr(description, PageEventKey(), true);
}

void ParseQueryEvent(std::string_view queryString, PageEventFields& fields) {
  std::string decoded = EncryptStr(queryString, PageEventKey(), false);
  // For example, "EVENT_OnBtnClick=Button1@Hi" gives name "EVENT_OnBtnClick", sender "Button1" and
  // description "Hi". Any later "=" or "@" switches the field again, so those characters never
  // appear in a value.
  if (decoded.size() > 13 && decoded.compare(0, 6, "EVENT_") == 0) {
    fields.EventName.clear();
    fields.EventSend.clear();
    fields.EventDesc.clear();
    std::string* current = &fields.EventName;
    for (char c : decoded) {
      if (c == '=') current = &fields.EventSend;
      else if (c == '@') current = &fields.EventDesc;
      else current->push_back(c);
    }
  }
  // Runs whether or not the decoded text matched, so a description already in the fields is also
  // unescaped.
  if (!fields.EventDesc.empty()) fields.EventDesc = UnescapeEventDesc(fields.EventDesc);
}

void ParseFormEvent(std::string_view body, PageEventFields& fields) {
  if (body.find("EventName") == std::string_view::npos ||
      body.find("EventSend") == std::string_view::npos ||
      body.find("EventDesc") == std::string_view::npos)
    return;
  std::string token, key;
  auto endPair = [&] {
    std::string value = std::move(token);
    token.clear();
    if (key == "EventName") fields.EventName = value;
    else if (key == "EventSend") fields.EventSend = value;
    else if (key == "EventDesc") fields.EventDesc = EncryptStr(value, PageEventKey(), false);
    key.clear();
  };
  for (char c : body) {
    if (c == '=') {
      key = std::move(token);
      token.clear();
    } else if (c == '&') {
      endPair();
    } else {
      token.push_back(c);
    }
  }
  // Stores the last pair; if the body has no "=" at all, the key stays empty and no field changes.
  endPair();  // the body is read as if followed by one "&"
}

std::string UnescapeEventDesc(std::string_view textValue) {
  static constexpr std::pair<std::string_view, std::string_view> kPasses[] = {
      {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""}, {"&amp;", "&"}, {"&#58;", ":"},
      {"&#59;", ";"},  {"$#105", "_"},  {"%3A", ":"},     {"%3B", ";"},   {"%5F", "_"},
  };
  std::string s(textValue);
  // "&amp;" is replaced after "&lt;", so "&amp;lt;" becomes "&lt;" and not "<", which undoes
  // HtmlEscapeStr exactly.
  for (const auto& [code, character] : kPasses) s = ReplaceAllSubStr(s, code, character);
  return s;
}

}  // namespace html

/*
 * Builds the small HTML and CSS pieces the renderers join. HtmlEscapeStr is made of four
 * ReplaceAllSubStr passes, and FontToCssStyle uses ColorToHtml for the font colour.
 */
#include "web_extension/controls/html_text.h"

#include "platform/base/text.h"

namespace html {

std::string ReplaceAllSubStr(std::string_view textValue, std::string_view pattern,
                             std::string_view replacement) {
  if (pattern.empty()) return std::string(textValue);
  std::string out;
  std::size_t from = 0;
  // For example, "aaa" with pattern "aa" and replacement "X" gives "Xa": the search resumes after
  // each match.
  for (std::size_t at; (at = textValue.find(pattern, from)) != std::string_view::npos;
       from = at + pattern.size()) {
    out.append(textValue.substr(from, at - from));
    out.append(replacement);
  }
  out.append(textValue.substr(from));
  return out;
}

std::string HtmlEscapeStr(std::string_view textValue) {
  // Ampersands go first so that the "&" of the entities added later is not escaped again.
  std::string s = ReplaceAllSubStr(textValue, "&", "&amp;");
  s = ReplaceAllSubStr(s, "<", "&lt;");
  s = ReplaceAllSubStr(s, ">", "&gt;");
  return ReplaceAllSubStr(s, "\"", "&quot;");
}

std::string ColorToHtml(platform::TColor color, std::string_view quote) {
  uint32_t rgb = static_cast<uint32_t>(platform::ColorToRGB(color));
  std::string q(quote);
  // The low byte is written first as red. For example, RGB value 0x00FF8000 gives "#0080FF".
  return text::Format("%s#%02X%02X%02X%s", q.c_str(), rgb & 0xFF, (rgb >> 8) & 0xFF,
                      (rgb >> 16) & 0xFF, q.c_str());
}

std::string FontToCssStyle(const platform::TFont* font) {
  if (font == nullptr) return {};
  std::string s = "font-size: " + text::IntToStr(font->Size()) + "pt;" +
                  " font-family: " + font->Name() + ";" +
                  " color: " + ColorToHtml(font->Color(), "") + ";";
  if (font->HasStyle(platform::fsUnderline)) s += " text-decoration: underline";
  // The test reads the whole text so far, so a family name holding "underline" counts.
  bool mentionsUnderline = s.find("underline") != std::string::npos;
  // Underline with strike-out gives "text-decoration: underline line-through;"; underline alone
  // gives "text-decoration: underline;".
  if (font->HasStyle(platform::fsStrikeOut))
    s += mentionsUnderline ? " line-through;" : " text-decoration: line-through;";
  else if (mentionsUnderline)
    s += ";";
  if (font->HasStyle(platform::fsBold)) s += " font-weight: bold;";
  if (font->HasStyle(platform::fsItalic)) s += " font-style: italic;";
  // Only one trailing semicolon is removed, so the result ends without ";".
  if (!s.empty() && s.back() == ';') s.pop_back();
  return s;
}

}  // namespace html

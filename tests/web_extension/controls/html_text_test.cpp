/*
 * Checks the text helpers the control renderers build their HTML from: substring replacement,
 * escaping of HTML special characters, turning a colour value into a "#RRGGBB" text and turning a
 * font into an inline CSS style. Each test feeds fixed inputs and compares the exact output, so
 * the expected strings fix the separators and the order of parts that rendered pages depend on.
 */
#include <gtest/gtest.h>

#include "web_extension/controls/html_text.h"

namespace html {
namespace {

using platform::TFont;

TEST(ReplaceAllSubStr, ReplacesWholeOccurrencesWithoutRescanning) {
  // The cases pin the scanning rule: an empty pattern changes nothing, "aaa" with "aa" gives "ba"
  // because the search resumes after the replaced part, and "&" to "&amp;" does not loop because
  // inserted text is never searched again.
  struct Case {
    const char *text, *pattern, *replacement, *expected;
  } cases[] = {
      {"a&lt;b&lt;", "&lt;", "<", "a<b<"},
      {"&&", "&", "&amp;", "&amp;&amp;"},
      {"&&", "", "x", "&&"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "x", "y", "abc"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAllSubStr(c.text, c.pattern, c.replacement), c.expected) << c.text;
}

TEST(HtmlEscapeStr, EscapesFourCharactersAmpersandFirst) {
  // Only a result of "&amp;lt;" shows that the ampersand is replaced before the other three; the
  // single quote in the next case stays as it is.
  EXPECT_EQ(HtmlEscapeStr("&lt;"), "&amp;lt;");
  EXPECT_EQ(HtmlEscapeStr("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;'");
}

TEST(ColorToHtml, WritesRedGreenBlueAndDropsTheHighByte) {
  // The value 13299959 is 0xCAF0F7, whose lowest byte F7 is written first as red, then F0, then
  // CA; likewise 255 gives red "#FF0000", and the second argument is written on both sides of the
  // result.
  EXPECT_EQ(ColorToHtml(13299959, ""), "#F7F0CA");
  EXPECT_EQ(ColorToHtml(platform::clNone, ""), "#FFFFFF");
  EXPECT_EQ(ColorToHtml(255, "\""), "\"#FF0000\"");
  EXPECT_EQ(ColorToHtml(platform::clBtnFace, ""), "#D4D0C8");
  EXPECT_EQ(ColorToHtml(platform::clLime, ""), "#00FF00");
}

// Fixes name, height, colour and style so that each case varies only the part under test.
void SetCourierNew(TFont& font, int height, platform::TFontStyles style) {
  font.SetName("Courier New");
  font.SetHeight(height);
  font.SetColor(platform::clWindowText);
  font.SetStyle(style);
}

TEST(FontToCssStyle, TheSixWorkedExamples) {
  using namespace platform;
  const std::string base = "font-size: 9pt; font-family: Courier New; color: #000000";
  struct Case {
    TFontStyles style;
    std::string tail;
  } cases[] = {
      {0, ""},
      {fsUnderline, "; text-decoration: underline"},
      {fsStrikeOut, "; text-decoration: line-through"},
      {fsUnderline | fsStrikeOut, "; text-decoration: underline line-through"},
      {fsBold | fsUnderline, "; text-decoration: underline; font-weight: bold"},
      {fsBold | fsItalic, "; font-weight: bold; font-style: italic"},
  };
  // With height -12 every case starts with the same 9pt base; underline and line-through share one
  // text-decoration declaration, which comes before font-weight, which comes before font-style.
  for (const Case& c : cases) {
    TFont font;
    SetCourierNew(font, -12, c.style);
    EXPECT_EQ(FontToCssStyle(&font), base + c.tail) << c.style;
  }
}

TEST(FontToCssStyle, SizeFollowsTheHeightTable) {
  struct Case {
    int height;
    const char* size;
  } cases[] = {{-11, "8pt"},  {-12, "9pt"},  {-13, "10pt"}, {-15, "11pt"},
               {-16, "12pt"}, {-24, "18pt"}, {16, "-12pt"}};
  // The comparison takes the first 11 characters, the length of "font-size: ", plus the expected
  // size, so only the size part is checked; a positive height of 16 comes out with the sign
  // flipped, as "-12pt".
  for (const Case& c : cases) {
    TFont font;
    SetCourierNew(font, c.height, 0);
    EXPECT_EQ(FontToCssStyle(&font).substr(0, 11 + std::string(c.size).size()),
              std::string("font-size: ") + c.size)
        << c.height;
  }
}

TEST(FontToCssStyle, FamilyNameHoldingUnderlineCountsAsUnderline) {
  TFont font;
  // The expected texts record the exact output when the family name contains the word "underline",
  // for no style, for bold and for strike-out.
  SetCourierNew(font, -12, 0);
  font.SetName("My underline Font");
  const std::string base = "font-size: 9pt; font-family: My underline Font; color: #000000";
  EXPECT_EQ(FontToCssStyle(&font), base + ";");
  font.SetStyle(platform::fsBold);
  EXPECT_EQ(FontToCssStyle(&font), base + ";; font-weight: bold");
  font.SetStyle(platform::fsStrikeOut);
  EXPECT_EQ(FontToCssStyle(&font), base + "; line-through");
}

TEST(FontToCssStyle, NoFontGivesTheEmptyText) { EXPECT_EQ(FontToCssStyle(nullptr), ""); }

}  // namespace
}  // namespace html

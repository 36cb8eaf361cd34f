/*
 * Renders each leaf control through the fixture and compares the HTML it writes: the absolute
 * position and HtmlName worked out from the parent chain and the prefix, each class's template and
 * defaults, the event scripts that carry enciphered payloads, and the special rules of the choice,
 * upload and image controls. Most tests build a page, add controls at a given left and top, call
 * RenderLeaf and then compare the whole string or search it for a fragment. The attribute order in
 * Style is the order every leaf writes its position in, so a change there breaks nearly every
 * expected string.
 */
#include <gtest/gtest.h>

#include "tests/web_extension/controls/control_fixture.h"

namespace html {
namespace {

using test_fixture::Between;
using test_fixture::DecipherEvent;
using test_fixture::kCourier9;
using test_fixture::PageOnForm;
using test_fixture::RenderLeaf;

// The default font argument is the Courier New 9pt text that every control created with the
// fixture's default font produces.
std::string Style(int x, int y, int w, int h, const std::string& font = kCourier9) {
  return "style=\"LEFT: " + std::to_string(x) + "px; WIDTH: " + std::to_string(w) +
         "px; POSITION: absolute; TOP: " + std::to_string(y) + "px; HEIGHT: " +
         std::to_string(h) + "px; " + font + "\"";
}

TEST(LeafBase, PositionAndHtmlNameFromThePrefix) {
  PageOnForm p("EventPage");
  // The button sits directly on the page, so its absolute position equals its own left and top, 57
  // and 39.
  auto* button = p.Add<TAdv_Html_Button>("Adv_Html_Button1", nullptr, 57, 39);
  RenderLeaf(*button, "EventPage");
  EXPECT_EQ(button->AbsoluteLeft, 57);
  EXPECT_EQ(button->AbsoluteTop, 39);
  EXPECT_EQ(button->HtmlName, "EventPage_Adv_Html_Button1");

  // An empty prefix gives the bare name with no leading underscore, not "_Adv_Html_Button1".
  RenderLeaf(*button, "");
  EXPECT_EQ(button->HtmlName, "Adv_Html_Button1");
}

// Render only updates HtmlName and the absolute position while the control has a parent: the
// first, parentless render leaves "" and 0, and after a parented render at left 5, removing the
// parent and moving to 99 with prefix "Other" still reads "P_T" and 5.
TEST(LeafBase, WithoutParentTheLastRenderStays) {
  PageOnForm p;
  auto* box = new TAdv_Html_TextBox(&p.form);
  box->SetName("T");
  RenderLeaf(*box);
  EXPECT_EQ(box->HtmlName, "");
  EXPECT_EQ(box->AbsoluteLeft, 0);
  box->SetParent(p.page);
  box->SetLeft(5);
  RenderLeaf(*box);
  box->SetParent(nullptr);
  box->SetLeft(99);
  RenderLeaf(*box, "Other");
  EXPECT_EQ(box->HtmlName, "P_T");
  EXPECT_EQ(box->AbsoluteLeft, 5);
}

// A class of its own, registered through PLATFORM_CLASS, so its class is one derived from TFrame
// rather than TFrame itself.
class TMyFrame : public platform::TFrame {
  PLATFORM_CLASS(TMyFrame, platform::TFrame)
 public:
  using TFrame::TFrame;
};

TEST(LeafBase, AFrameLendsItsPositionOnlyWhenItsClassDerivesFromTFrame) {
  PageOnForm p;
  // Inside the derived frame the label's offsets add to the frame's: 100 + 5 = 105 and 50 + 6 =
  // 56.
  auto* derived = p.Add<TMyFrame>("D", nullptr, 100, 50);
  auto* inDerived = p.Add<TAdv_Html_Label>("L1", derived, 5, 6);
  RenderLeaf(*inDerived);
  EXPECT_EQ(inDerived->AbsoluteLeft, 105);
  EXPECT_EQ(inDerived->AbsoluteTop, 56);

  auto* plain = p.Add<platform::TFrame>("F", nullptr, 100, 50);
  auto* inPlain = p.Add<TAdv_Html_Label>("L2", plain, 5, 6);
  // A plain TFrame adds nothing of its own; the label takes ContainerLeft and ContainerTop
  // instead, giving 7 + 5 = 12 and 8 + 6 = 14.
  inPlain->ContainerLeft = 7;
  inPlain->ContainerTop = 8;
  RenderLeaf(*inPlain);
  EXPECT_EQ(inPlain->AbsoluteLeft, 12);
  EXPECT_EQ(inPlain->AbsoluteTop, 14);
}

TEST(LeafBase, TheStyleAttributeExampleAndNegativePositions) {
  PageOnForm p;
  auto* box = p.Add<TAdv_Html_TextBox>("T", nullptr, 87, 6);
  // A text box has a default size of 120 by 26, and the position is written as a whole number of
  // pixels.
  EXPECT_NE(RenderLeaf(*box).find(
                "style=\"LEFT: 87px; WIDTH: 120px; POSITION: absolute; TOP: 6px; HEIGHT: 26px; "
                "font-size: 9pt; font-family: Courier New; color: #000000\""),
            std::string::npos);
  box->SetLeft(-5);
  EXPECT_NE(RenderLeaf(*box).find("LEFT: -5px;"), std::string::npos);
}

TEST(LeafBase, IdSetterMarksModifiedAndNothingRendersIt) {
  PageOnForm p;
  auto* box = p.Add<TAdv_Html_TextBox>("T");
  std::string before = RenderLeaf(*box);
  // After SetID the control reports itself modified, yet the rendered text is unchanged character
  // for character.
  box->SetID("anything");
  EXPECT_TRUE(box->IsModified());
  EXPECT_EQ(RenderLeaf(*box), before);
}

TEST(TextControls, TheTextBoxExample) {
  PageOnForm p("MainPage");
  auto* form = p.Add<TAdv_Html_Form>("Adv_Html_Form1", nullptr, 150, 143);
  auto* box = p.Add<TAdv_Html_TextBox>("Adv_Html_TextBox1", form, 87, 6);
  // The test sets the container offsets as a form container would before rendering its children,
  // so left becomes 150 + 87 = 237 and top becomes 143 + 6 = 149.
  box->ContainerLeft = form->Left();
  box->ContainerTop = form->Top();
  EXPECT_EQ(RenderLeaf(*box, "MainPage"),
            "<input style=\"LEFT: 237px; WIDTH: 120px; POSITION: absolute; TOP: 149px; HEIGHT: "
            "26px; font-size: 9pt; font-family: Courier New; color: #000000\" "
            "id=\"MainPage_Adv_Html_TextBox1\" name=\"MainPage_Adv_Html_TextBox1\" "
            "value=\"Html_TextBox\">");
}

TEST(TextControls, EachTemplateWithItsDefaults) {
  PageOnForm p;
  // Every control except the text area uses the 120 by 26 default; the text area's default is 180
  // by 150.
  const std::string s = Style(1, 2, 120, 26);
  struct Case {
    TAdv_Html_Control* control;
    std::string expected;
  } cases[] = {
      {p.Add<TAdv_Html_Label>("L", nullptr, 1, 2),
       "<font face=\"Courier New\" " + s + ">Html_Label</font>"},
      {p.Add<TAdv_Html_LinkLabel>("K", nullptr, 1, 2),
       "<font face=\"Courier New\" " + s + " ><a href=\"./\">Html_Label</a></font>"},
      {p.Add<TAdv_Html_Button>("B", nullptr, 1, 2),
       " <input " + s + "  type=\"button\" id=\"P_B\" name=\"P_B\" value=\"Html_Button\" \r\n>\r\n"},
      {p.Add<TAdv_Html_Password>("W", nullptr, 1, 2),
       "<input " + s + " type=\"password\" id=\"P_W\" name=\"P_W\" value=\"Html_Password\">"},
      {p.Add<TAdv_Html_SubmitButton>("S", nullptr, 1, 2),
       "<input " + s + " type=\"submit\" value=\"Submit\">"},
      {p.Add<TAdv_Html_ResetButton>("R", nullptr, 1, 2),
       "<input " + s + " type=\"reset\" value=\"Reset\">"},
      {p.Add<TAdv_Html_TextArea>("A", nullptr, 1, 2),
       "<textarea " + Style(1, 2, 180, 150) +
           " id=\"P_A\" name=\"P_A\" rows=\"1\" > Html_TextArea</textarea>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderLeaf(*c.control), c.expected) << c.control->Name();
    // Every event type renders the same text except the button's.
    if (c.control->IsExactly<TAdv_Html_Button>()) continue;
    c.control->SetEventType(evtFormSumit);
    EXPECT_EQ(RenderLeaf(*c.control), c.expected) << c.control->Name();
    // A hidden control renders as an empty string, yet HtmlName is still updated on that render.
    c.control->SetVisible(false);
    EXPECT_EQ(RenderLeaf(*c.control), "") << c.control->Name();
    EXPECT_EQ(c.control->HtmlName, "P_" + c.control->Name());
  }
}

TEST(TextControls, TextsGoOutUnescapedAndEmptyLabelClosesAtOnce) {
  PageOnForm p;
  auto* label = p.Add<TAdv_Html_Label>("L");
  label->SetText("");
  // Texts are written as stored, without escaping, so a quote inside a value ends the attribute
  // early in the output.
  EXPECT_NE(RenderLeaf(*label).find("\"></font>"), std::string::npos);
  auto* box = p.Add<TAdv_Html_TextBox>("T");
  box->SetValue("a<b&\"c");
  EXPECT_NE(RenderLeaf(*box).find("value=\"a<b&\"c\">"), std::string::npos);
  auto* link = p.Add<TAdv_Html_LinkLabel>("K");
  link->LinkURL = "";
  EXPECT_NE(RenderLeaf(*link).find("<a href=\"\">"), std::string::npos);
}

TEST(TextControls, LinkLabelWithAPageNameRaisesAQueryEvent) {
  PageOnForm p;
  auto* link = p.Add<TAdv_Html_LinkLabel>("K", nullptr, 1, 2);
  // Setting LinkPageName replaces the anchor with an onClick script that navigates with a cipher
  // as the query; the payload "EVENT_OnBtnClick=P_K@a&lt;b" carries the HtmlName and the escaped
  // page name, while the shown text is written raw.
  link->LinkPageName = "a<b";
  link->SetText("shown");
  std::string html = RenderLeaf(*link);
  std::string head = "<font face=\"Courier New\" " + Style(1, 2, 120, 26) +
                     " ; onClick=\"javascript:location=location.pathname+'?";
  ASSERT_EQ(html.substr(0, head.size()), head);
  std::string cipher = Between(html, "pathname+'?", "'");
  // The rest of the text after head and cipher must be exactly the closing quote, the end of the
  // tag and the text, which proves Between found the whole cipher.
  EXPECT_EQ(html.substr(head.size() + cipher.size()), "' \"> shown</font>");
  EXPECT_EQ(DecipherEvent(cipher), "EVENT_OnBtnClick=P_K@a&lt;b");
  EXPECT_EQ(html.find("<a "), std::string::npos);
}

TEST(TextControls, ButtonEventForms) {
  PageOnForm p;
  auto* button = p.Add<TAdv_Html_Button>("B");
  button->SetValue("x&\"y");
  std::string firstLine = Between(RenderLeaf(*button), " <input", "\r\n");
  // With the default event type the value is written raw inside the first line.
  EXPECT_NE(firstLine.find("value=\"x&\"y\" "), std::string::npos);

  button->SetEventType(evtQueryString);
  std::string query = RenderLeaf(*button);
  std::string second = query.substr(query.find("\r\n") + 2);
  std::string cipher = Between(second, "pathname+'?", "'");
  EXPECT_EQ(second, " onClick=\"javascript:location=location.pathname+'?" + cipher + "';\" >\r\n");
  // In the query form the description is HTML-escaped before it is enciphered, so "x&\"y" travels
  // as "x&amp;&quot;y".
  EXPECT_EQ(DecipherEvent(cipher), "EVENT_OnBtnClick=P_B@x&amp;&quot;y");
  EXPECT_NE(RenderLeaf(*button), query);  // a new seed at every render

  button->SetEventType(evtFormSumit);
  std::string post = RenderLeaf(*button);
  second = post.substr(post.find("\r\n") + 2);
  cipher = Between(second, "'P_B','", "'");
  EXPECT_EQ(second, " onClick=\"DoPageEvent('EVENT_OnBtnClick','P_B','" + cipher + "');\" >\r\n");
  // In the posted form the cipher holds the raw value and the sender is passed as a separate
  // argument.
  EXPECT_EQ(DecipherEvent(cipher), "x&\"y");

  // A value of spaces alone gives an empty cipher argument.
  button->SetValue("   ");
  EXPECT_NE(RenderLeaf(*button).find("DoPageEvent('EVENT_OnBtnClick','P_B','')"),
            std::string::npos);
}

TEST(TextControls, ButtonColoursReadBlackAfterAnyWrite) {
  PageOnForm p;
  TAdv_Html_Control* buttons[] = {p.Add<TAdv_Html_Button>("B"), p.Add<TAdv_Html_SubmitButton>("S"),
                                  p.Add<TAdv_Html_ResetButton>("R")};
  for (TAdv_Html_Control* b : buttons) {
    // All three button classes read back clBlack whatever colour was written, while the label
    // keeps the colour it was given.
    b->SetColor(platform::clLime);
    EXPECT_EQ(b->Color(), platform::clBlack) << b->Name();
  }
  auto* label = p.Add<TAdv_Html_Label>("L");
  label->SetColor(platform::clLime);
  EXPECT_EQ(label->Color(), platform::clLime);
}

TEST(TextControls, TextAreaRowsCountLinesNotAFinalBreak) {
  PageOnForm p;
  auto* area = p.Add<TAdv_Html_TextArea>("A");
  struct Case {
    const char* text;
    const char* rows;
  } cases[] = {{"", "0"}, {"Html_TextArea", "1"}, {"a\r\nb", "2"}, {"a\r\nb\r\n", "2"},
               {"a\nb\rc", "3"}, {"\r\n", "1"}};
  for (const Case& c : cases) {
    area->SetValue(c.text);
    std::string html = RenderLeaf(*area);
    EXPECT_EQ(Between(html, "rows=\"", "\""), c.rows) << c.text;
    // The value follows the opening tag unchanged, after a single space.
    EXPECT_EQ(Between(html, "\" > ", "</textarea>"), c.text);
  }
}

TEST(ChoiceControls, CheckBoxCheckedAndNotAndItsFontFollowsTheParent) {
  PageOnForm p;
  p.page->Font().SetName("Arial");
  p.page->Font().SetHeight(-16);
  auto* check = p.Add<TAdv_Html_CheckBox>("C", nullptr, 3, 4);
  std::string font = "font-size: 12pt; font-family: Arial; color: #000000";
  // The checkbox takes its font from its parent page, Arial at height -16, which comes out as
  // 12pt; unchecked, it writes neither checked nor value.
  EXPECT_EQ(RenderLeaf(*check), "<div " + Style(3, 4, 120, 26, font) +
                                    " ><input type=\"checkbox\" id=\"P_C\" name=\"P_C\" "
                                    ">Html_CheckBox</div>");
  check->SetChecked(true);
  EXPECT_NE(RenderLeaf(*check).find("name=\"P_C\" checked=\"true\"  value=\"ON\">Html_CheckBox"),
            std::string::npos);
  auto* combo = p.Add<TAdv_Html_ComboBox>("M");
  // A control added after the page font was changed also picks up the page font.
  EXPECT_EQ(combo->Font().Name(), "Arial");
}

TEST(ChoiceControls, ComboAndListBoxExamples) {
  PageOnForm p;
  auto* combo = p.Add<TAdv_Html_ComboBox>("C", nullptr, 10, 20);
  auto* list = p.Add<TAdv_Html_ListBox>("L", nullptr, 10, 20);
  list->SetWidth(120);
  // Selects write only the position, with no height and no font; an empty combo still writes
  // "\n\r" between its tags, while the list box writes nothing there.
  EXPECT_EQ(RenderLeaf(*combo),
            "<select style=\"LEFT: 10px; WIDTH: 120px; POSITION: absolute; TOP: 20px\" "
            "id=\"P_C\" name=\"P_C\" >\n\r</select>");
  EXPECT_EQ(RenderLeaf(*list),
            "<select style=\"LEFT: 10px; WIDTH: 120px; POSITION: absolute; TOP: 20px\" MULTIPLE  "
            "id=\"P_L\" name=\"P_L\"></select>");

  platform::TStringList lines;
  lines.SetLines({"A", "", "B"});
  combo->SetItems(lines);
  list->SetItems(lines);
  combo->SetValue("A");
  // The empty line of the items is skipped when rendering; a value written to the list box is
  // dropped, and the list box still keeps all 3 lines in its inner copy.
  list->SetValue("ignored");
  EXPECT_EQ(RenderLeaf(*combo),
            "<select style=\"LEFT: 10px; WIDTH: 120px; POSITION: absolute; TOP: 20px\" "
            "id=\"P_C\" name=\"P_C\" >\n\r <option>A</option>\n\r <option>B</option>\n\r</select>");
  EXPECT_EQ(RenderLeaf(*list),
            "<select style=\"LEFT: 10px; WIDTH: 120px; POSITION: absolute; TOP: 20px\" MULTIPLE  "
            "id=\"P_L\" name=\"P_L\"> <option>A</option>\n\r <option>B</option>\n\r</select>");
  EXPECT_EQ(list->Value(), "");
  EXPECT_EQ(list->InnerItems().Count(), 3);

  // Lines written to the own list alone do not reach the inner copy.
  combo->Items().Add("C");
  EXPECT_EQ(combo->InnerItems().Count(), 3);
  // The rendered options come from the control's own list, so the new line appears even though the
  // inner copy did not change.
  EXPECT_NE(RenderLeaf(*combo).find("<option>C</option>"), std::string::npos);
}

TEST(ChoiceControls, HiddenFieldStartsInvisible) {
  PageOnForm p;
  // A hidden field starts invisible, so its first render is empty, although its HtmlName is
  // already set.
  auto* hidden = p.Add<TAdv_Html_HiddenField>("H", nullptr, 1, 2);
  EXPECT_EQ(RenderLeaf(*hidden), "");
  EXPECT_EQ(hidden->HtmlName, "P_H");
  hidden->SetVisible(true);
  EXPECT_EQ(RenderLeaf(*hidden), "<input " + Style(1, 2, 120, 26) +
                                     " type=\"hidden\" id=\"P_H\" name=\"P_H\" "
                                     "value=\"Html_HiddenField\">");
}

TEST(ChoiceControls, UploadValueIsTheButtonCaptionAndFontWritesGoToBoth) {
  PageOnForm p;
  auto* upload = p.Add<TAdv_Html_FileUpLoad>("U", nullptr, 1, 2);
  EXPECT_EQ(RenderLeaf(*upload), "<input " + Style(1, 2, 120, 26) +
                                     " type=\"file\" id=\"P_U\" name=\"P_U\"  value=\"UpLoad\" "
                                     "accept=\"\">");
  // For the upload control the value is the button caption, and SetFont writes both ButtonFont and
  // PublishedFont, so the render uses the new family.
  upload->SetValue("Send");
  platform::TFont font;
  font.SetName("Arial");
  upload->SetFont(font);
  EXPECT_EQ(upload->ButtonFont().Name(), "Arial");
  EXPECT_EQ(upload->PublishedFont().Name(), "Arial");
  std::string html = RenderLeaf(*upload);
  EXPECT_NE(html.find("font-family: Arial;"), std::string::npos);
  EXPECT_NE(html.find("value=\"Send\""), std::string::npos);
}

TEST(ChoiceControls, ImageSourceAndFileNameRule) {
  PageOnForm p;
  auto* image = p.Add<TAdv_Html_Image>("I", nullptr, 1, 2);
  const std::string head =
      "<img style=\"LEFT: 1px; WIDTH: 128px; POSITION: absolute; TOP: 2px; HEIGHT: 128px\" "
      "id=\"P_I\" name=\"P_I\" alt=\"\" ";
  // An image defaults to 128 by 128 with no font, and writes a src only once a file name is set;
  // ImgHttpPath is joined to the file name as it stands, so "./", "\\" and "" give the three forms
  // below.
  EXPECT_EQ(RenderLeaf(*image), head + ">");
  image->SetImgFileName("Pic001.jpg");
  EXPECT_EQ(RenderLeaf(*image), head + " src=\"./Pic001.jpg\" >");
  image->ImgHttpPath = "\\";
  EXPECT_NE(RenderLeaf(*image).find("src=\"\\Pic001.jpg\" "), std::string::npos);
  image->ImgHttpPath = "";
  EXPECT_NE(RenderLeaf(*image).find("src=\"Pic001.jpg\" "), std::string::npos);

  struct Step {
    const char* value;
    const char* path;
    const char* name;
  } steps[] = {
      {"C:\\Pics\\a\\Air01.jpg", "C:\\Pics\\a\\", "Air01.jpg"},
      {"Air02.jpg", "C:\\Pics\\a\\", "Air02.jpg"},
      {"", "C:\\Pics\\a\\", "Air02.jpg"},
      {"  ", "C:\\Pics\\a\\", "Air02.jpg"},
      {"D:\\Other\\", "D:\\Other\\", "Air02.jpg"},
      {"img/a.jpg", "D:\\Other\\", "img/a.jpg"},
      {" lead.jpg", "D:\\Other\\", " lead.jpg"},
  };
  // Each step carries on from the one before: a value with a backslash directory sets path and
  // name, a bare name keeps the path, an empty or blank value changes nothing, a value ending in a
  // backslash sets the path alone, and slashes and leading spaces stay part of the name.
  for (const Step& s : steps) {
    image->SetImgFileName(s.value);
    EXPECT_EQ(image->ImgFilePath(), s.path) << s.value;
    EXPECT_EQ(image->ImgFileName(), s.name) << s.value;
  }
}

}  // namespace
}  // namespace html

/*
 * Loads a stored page definition through a class registry that has the HTML control classes
 * registered, then checks the resulting component tree, a render of the whole page and the error
 * text for an unknown property. LoadSample reads the data file under CTL_TEST_DATA_DIR on each
 * call, so each test gets its own newly loaded form. Stored texts are compared as raw bytes, which
 * shows they are kept in their code page and not converted on load.
 */
#include <gtest/gtest.h>

#include "platform/base/exceptions.h"
#include "platform/base/string_list.h"
#include "tests/web_extension/controls/control_fixture.h"

namespace html {
namespace {

std::unique_ptr<platform::TForm> LoadSample() {
  platform::ClassRegistry registry;
  RegisterHtmlControlClasses(registry);
  std::string text = platform::ReadFileBytes(std::string(CTL_TEST_DATA_DIR) + "sample_page.pagedef");
  return platform::LoadForm(text, "sample_page.pagedef", registry);
}

TEST(PageDefinition, LoadsIntoTheControlTreeWithCodePage950Texts) {
  auto form = LoadSample();
  EXPECT_TRUE(form->IsExactly<TfWebResultPage>());
  // The caption is compared as a raw byte sequence, so any conversion of the stored text would
  // fail here.
  EXPECT_EQ(form->Caption(), "\xB9\xCF\xA4\xF9\xB4\xFA\xB8\xD5\xAD\xB6");  // 圖片測試頁
  auto* page = platform::FindComponentAs<TAdv_Html_Page>(*form, "ResultPage");
  ASSERT_NE(page, nullptr);
  // The page sits inside a scroll box, not directly on the form.
  EXPECT_TRUE(page->Parent()->IsExactly<platform::TScrollBox>());
  EXPECT_EQ(page->BackGroundFilePath, "C:\\Design\\");
  EXPECT_EQ(page->BackGroundFileName(), "NoSuchBkg.jpg");
  ASSERT_EQ(page->ToClientFiles().Count(), 1);
  EXPECT_EQ(page->ToClientFiles().Item(0)->GetDisplayName(), "AutoDownToClientFile : Logo");

  auto* button = platform::FindComponentAs<TAdv_Html_Button>(*form, "AAButton1");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Value(), "\xA6\x5E\xAD\xBA\xAD\xB6");  // 回首頁
  auto* label = platform::FindComponentAs<TAdv_Html_Label>(*form, "Adv_Html_Label1");
  EXPECT_EQ(label->PublishedFont().Name(), "\xB2\xD3\xA9\xFA\xC5\xE9");  // 細明體
  EXPECT_TRUE(label->IsModified());  // the ID writer ran after the stored False
  auto* combo = platform::FindComponentAs<TAdv_Html_ComboBox>(*form, "Adv_Html_ComboBox1");
  EXPECT_EQ(combo->Items().Count(), 3);
  // Loading fills the combo's own list with 3 lines but leaves its inner copy empty.
  EXPECT_EQ(combo->InnerItems().Count(), 0);
  EXPECT_EQ(combo->Font().Name(), "MS Sans Serif");  // followed from the form through its parents
}

TEST(PageDefinition, RendersTheLoadedPage) {
  auto form = LoadSample();
  auto* page = platform::FindComponentAs<TAdv_Html_Page>(*form, "ResultPage");
  // Renders the page as a whole, so every control's prefix and container offsets are set by the
  // page rather than by the fixture.
  std::string html = page->RenderHtml();
  EXPECT_NE(html.find("<TITLE>\xB9\xCF\xA4\xF9\xB4\xFA\xB8\xD5\xAD\xB6</TITLE>"), std::string::npos);
  // The title comes from the form caption and the body colour from the page colour.
  EXPECT_NE(html.find("<body bgColor=\"#F3E2A7\">"), std::string::npos);
  EXPECT_NE(html.find("<font face=\"\xB2\xD3\xA9\xFA\xC5\xE9\" style=\"LEFT: 24px; WIDTH: 217px; "
                      "POSITION: absolute; TOP: 18px; HEIGHT: 26px; font-size: 18pt; font-family: "
                      "\xB2\xD3\xA9\xFA\xC5\xE9; color: #FF0000; font-weight: bold\">"),
            std::string::npos);
  EXPECT_NE(html.find("value=\"\xA6\x5E\xAD\xBA\xAD\xB6\" "), std::string::npos);
  // A panel without a stored colour takes the page's.
  EXPECT_NE(html.find("id=\"ResultPage_Adv_Html_Panel1\""), std::string::npos);
  EXPECT_NE(html.find("background-color:#F3E2A7\""), std::string::npos);
  EXPECT_NE(html.find(" <option>first</option>\n\r <option>second</option>\n\r</select>"),
            std::string::npos);
  // The hidden field is absent because it starts invisible, and the image source joins the stored
  // HTTP path to the file name.
  EXPECT_EQ(html.find("Html_HiddenField"), std::string::npos);
  EXPECT_NE(html.find("src=\"\\Air01.jpg\" >"), std::string::npos);

  // Between takes the first query cipher in the page, so this check assumes the button named
  // AAButton1 is the first control that writes one.
  std::string cipher = test_fixture::Between(html, "pathname+'?", "'");
  PageEventFields fields;
  ParseQueryEvent(cipher, fields);
  EXPECT_EQ(fields.EventSend, "ResultPage_AAButton1");
  EXPECT_EQ(fields.EventDesc, "\xA6\x5E\xAD\xBA\xAD\xB6");
}

TEST(PageDefinition, AnUnknownPropertyOfAControlNamesItsPlace) {
  platform::ClassRegistry registry;
  RegisterHtmlControlClasses(registry);
  const std::string text =
      "object F: TfWebEventTest\n"
      "  object EventPage: TAdv_Html_Page\n"
      "    object B: TAdv_Html_Button\n"
      "      Text = 'no such property on a button'\n"
      "    end\n"
      "  end\n"
      "end\n";
  // LoadForm is expected to throw EReadError; reaching FAIL means it returned.
  try {
    platform::LoadForm(text, "UfWebEventTest.pagedef", registry);
    FAIL() << "no error";
  } catch (const platform::EReadError& e) {
    EXPECT_EQ(e.Message(), "UfWebEventTest.pagedef, line 4: Property Text of B does not exist");
  }
}

}  // namespace
}  // namespace html

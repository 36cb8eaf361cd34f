// The four page forms of the demonstration application as their definitions create them:
// every control with its class, parent, order, position and size, and the rendered pages'
// texts that depend on the stored values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/code_page.h"
#include "web_extension/app/demo_application.h"
#include "web_extension/controls/html_page.h"

namespace {

namespace demo = web_extension::demo;

// Builds the page forms once for the whole suite and frees them after its last test. Every test
// first checks for a stored creation failure, so a failed creation shows up as that failure's
// message in each test.
class PageForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo::CreatePageForms(); }
  static void TearDownTestSuite() { demo::FreePageForms(); }
  void SetUp() override {
    // A non-null failure is rethrown, because rethrowing is the only way to reach the message an
    // exception_ptr holds; only failures derived from std::exception are caught and reported.
    if (auto failure = demo::PageFormsFailure()) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        FAIL() << e.what();
      }
    }
  }
};

// Expected facts for one control: its component name on the form, its class name, the name of its
// parent control, and its bounds.
struct ControlRow {
  const char* name;
  const char* className;
  const char* parent;
  int left, top, width, height;
};

// holders: the page and the controls between it and the form.
void CheckControls(const platform::TForm& form, const char* pageName, int holders,
                   const std::vector<ControlRow>& rows) {
  // ASSERT_NE returns from CheckControls itself, so a missing control or parent skips the
  // remaining rows and the final count check.
  for (const ControlRow& row : rows) {
    // Names such as Adv_Html_TextBox1 recur on several pages, so each failure is labelled with
    // both the page and the control name.
    SCOPED_TRACE(std::string(pageName) + " " + row.name);
    // dynamic_cast yields null when the name is unknown or the component is not a control, and the
    // assert below catches both cases.
    auto* control = dynamic_cast<platform::TControl*>(form.FindComponent(row.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ClassName(), row.className);
    ASSERT_NE(control->Parent(), nullptr);
    EXPECT_EQ(control->Parent()->Name(), row.parent);
    EXPECT_EQ(control->Left(), row.left);
    EXPECT_EQ(control->Top(), row.top);
    EXPECT_EQ(control->Width(), row.width);
    EXPECT_EQ(control->Height(), row.height);
  }
  // Nothing but these controls, the page and its holders belongs to the form.
  EXPECT_EQ(form.ComponentCount(), static_cast<int>(rows.size()) + holders);
}

// The names of a container's children, in order.
std::vector<std::string> ChildNames(const platform::TForm& form, const char* name) {
  // A name equal to the form's own name selects the form, since FindComponent only looks among the
  // form's components. An unknown name returns an empty list, which then fails the caller's
  // comparison.
  std::vector<std::string> names;
  auto* parent = form.Name() == name ? &form
                                      : dynamic_cast<const platform::TControl*>(form.FindComponent(name));
  if (parent == nullptr) return names;
  for (platform::TControl* child : parent->Children()) names.push_back(child->Name());
  return names;
}

// Converts UTF-8 literals to the platform's ANSI code page, so they can be compared with the bytes
// the pages render.
std::string Ansi(const char* utf8) { return platform::AnsiFromUtf8(utf8); }

// Follows the chain from the form to ScrollBox1 to MainPage. The child lists are compared as
// ordered vectors, so the same members in a different order fail.
TEST_F(PageForms, MainPage) {
  const platform::TForm& form = *demo::fWebDesignForm();
  EXPECT_EQ(ChildNames(form, "fWebDesignForm"), std::vector<std::string>{"ScrollBox1"});
  EXPECT_EQ(ChildNames(form, "ScrollBox1"), std::vector<std::string>{"MainPage"});
  EXPECT_EQ(ChildNames(form, "MainPage"),
            (std::vector<std::string>{"Adv_Html_Panel3", "Adv_Html_Form1", "Adv_Html_Panel1",
                                      "Adv_Html_Panel2", "Adv_Html_Panel4", "Adv_Html_Panel5",
                                      "Adv_Html_Panel6"}));
  EXPECT_EQ(ChildNames(form, "Adv_Html_Form1"),
            (std::vector<std::string>{
                "Adv_Html_Label1", "Adv_Html_TextBox1", "Adv_Html_TextArea1",
                "Adv_Html_ResetButton1", "Adv_Html_SubmitButton1", "Adv_Html_ComboBox1",
                "Adv_Html_ListBox1", "Adv_Html_Password1", "Adv_Html_FileUpLoad1",
                "Adv_Html_TextBox2", "Adv_Html_Button2", "Adv_Html_HiddenField1"}));
  EXPECT_EQ(ChildNames(form, "Adv_Html_Panel1"),
            (std::vector<std::string>{"Adv_Html_Password2", "Adv_Html_Button1", "Adv_Html_Label2",
                                      "Adv_Html_CheckBox1", "Adv_Html_Image1"}));
  EXPECT_EQ(ChildNames(form, "Adv_Html_Panel2"),
            (std::vector<std::string>{"Adv_Html_TextBox3", "Adv_Html_CheckBox2",
                                      "Adv_Html_Button3"}));
  // Two holders: the MainPage control and the ScrollBox1 that contains it.
  CheckControls(form, "MainPage", 2, {
      {"Adv_Html_Panel3", "TAdv_Html_Panel", "MainPage", 0, 0, 990, 124},
      {"Adv_Html_Image2", "TAdv_Html_Image", "Adv_Html_Panel3", 0, 0, 990, 124},
      {"Adv_Html_Form1", "TAdv_Html_Form", "MainPage", 150, 143, 799, 248},
      {"Adv_Html_Label1", "TAdv_Html_Label", "Adv_Html_Form1", 6, 9, 76, 19},
      {"Adv_Html_TextBox1", "TAdv_Html_TextBox", "Adv_Html_Form1", 87, 6, 120, 26},
      {"Adv_Html_TextArea1", "TAdv_Html_TextArea", "Adv_Html_Form1", 78, 39, 180, 150},
      {"Adv_Html_ResetButton1", "TAdv_Html_ResetButton", "Adv_Html_Form1", 270, 39, 88, 28},
      {"Adv_Html_SubmitButton1", "TAdv_Html_SubmitButton", "Adv_Html_Form1", 273, 108, 82, 31},
      {"Adv_Html_ComboBox1", "TAdv_Html_ComboBox", "Adv_Html_Form1", 387, 21, 120, 26},
      {"Adv_Html_ListBox1", "TAdv_Html_ListBox", "Adv_Html_Form1", 390, 69, 180, 150},
      {"Adv_Html_Password1", "TAdv_Html_Password", "Adv_Html_Form1", 606, 30, 120, 26},
      {"Adv_Html_FileUpLoad1", "TAdv_Html_FileUpLoad", "Adv_Html_Form1", 78, 197, 202, 26},
      {"Adv_Html_TextBox2", "TAdv_Html_TextBox", "Adv_Html_Form1", 612, 108, 151, 26},
      {"Adv_Html_Button2", "TAdv_Html_Button", "Adv_Html_Form1", 609, 156, 120, 26},
      {"Adv_Html_HiddenField1", "TAdv_Html_HiddenField", "Adv_Html_Form1", 597, 198, 181, 26},
      {"Adv_Html_Panel1", "TAdv_Html_Panel", "MainPage", 9, 411, 457, 343},
      {"Adv_Html_Password2", "TAdv_Html_Password", "Adv_Html_Panel1", 9, 12, 120, 26},
      {"Adv_Html_Button1", "TAdv_Html_Button", "Adv_Html_Panel1", 9, 44, 97, 26},
      {"Adv_Html_Label2", "TAdv_Html_Label", "Adv_Html_Panel1", 9, 93, 120, 22},
      {"Adv_Html_CheckBox1", "TAdv_Html_CheckBox", "Adv_Html_Panel1", 30, 123, 133, 26},
      {"Adv_Html_Image1", "TAdv_Html_Image", "Adv_Html_Panel1", 240, 15, 187, 181},
      {"Adv_Html_Panel2", "TAdv_Html_Panel", "MainPage", 510, 411, 418, 349},
      {"Adv_Html_TextBox3", "TAdv_Html_TextBox", "Adv_Html_Panel2", 39, 21, 120, 26},
      {"Adv_Html_CheckBox2", "TAdv_Html_CheckBox", "Adv_Html_Panel2", 51, 78, 130, 26},
      {"Adv_Html_Button3", "TAdv_Html_Button", "Adv_Html_Panel2", 84, 156, 120, 26},
      {"Adv_Html_Panel4", "TAdv_Html_Panel", "MainPage", 9, 143, 124, 23},
      {"Adv_Html_LinkLabel1", "TAdv_Html_LinkLabel", "Adv_Html_Panel4", 0, 0, 106, 23},
      {"Adv_Html_Panel5", "TAdv_Html_Panel", "MainPage", 9, 177, 124, 23},
      {"Adv_Html_LinkLabel2", "TAdv_Html_LinkLabel", "Adv_Html_Panel5", 30, 0, 94, 23},
      {"Adv_Html_Panel6", "TAdv_Html_Panel", "MainPage", 9, 212, 124, 23},
      {"Adv_Html_LinkLabel3", "TAdv_Html_LinkLabel", "Adv_Html_Panel6", 30, 0, 94, 23},
  });
}

// These three pages sit directly on their forms, so each has one holder. ChildNames adds the order
// check that CheckControls does not make.
TEST_F(PageForms, TheOtherThreePages) {
  CheckControls(*demo::fWebResultPage(), "ResultPage", 1, {
      {"Adv_Html_Label1", "TAdv_Html_Label", "ResultPage", 24, 18, 217, 26},
      {"Adv_Html_Image1", "TAdv_Html_Image", "ResultPage", 21, 54, 325, 259},
      {"Adv_Html_Image2", "TAdv_Html_Image", "ResultPage", 414, 27, 223, 190},
      {"Adv_Html_Image3", "TAdv_Html_Image", "ResultPage", 78, 348, 412, 211},
      {"AAButton1", "TAdv_Html_Button", "ResultPage", 567, 426, 115, 37},
      {"Adv_Html_TextBox1", "TAdv_Html_TextBox", "ResultPage", 651, 24, 120, 26},
      {"Adv_Html_ComboBox1", "TAdv_Html_ComboBox", "ResultPage", 654, 60, 120, 26},
  });
  EXPECT_EQ(ChildNames(*demo::fWebResultPage(), "ResultPage"),
            (std::vector<std::string>{"Adv_Html_Label1", "Adv_Html_Image1", "Adv_Html_Image2",
                                      "Adv_Html_Image3", "AAButton1", "Adv_Html_TextBox1",
                                      "Adv_Html_ComboBox1"}));
  // This form reuses names from the other pages; each lookup goes through its own form, so they do
  // not collide.
  CheckControls(*demo::fWebRegDataForm(), "CustDataRegPage", 1, {
      {"Adv_Html_FieldSet1", "TAdv_Html_FieldSet", "CustDataRegPage", 6, 6, 469, 253},
      {"Adv_Html_TextBox1", "TAdv_Html_TextBox", "Adv_Html_FieldSet1", 51, 45, 120, 26},
      {"Adv_Html_TextBox2", "TAdv_Html_TextBox", "Adv_Html_FieldSet1", 51, 75, 120, 26},
      {"Adv_Html_TextArea1", "TAdv_Html_TextArea", "Adv_Html_FieldSet1", 177, 45, 220, 169},
      {"RegButton1", "TAdv_Html_Button", "Adv_Html_FieldSet1", 48, 183, 120, 26},
      {"Adv_Html_Panel1", "TAdv_Html_Panel", "CustDataRegPage", 6, 270, 466, 136},
      {"Adv_Html_Label1", "TAdv_Html_Label", "Adv_Html_Panel1", 6, 6, 91, 22},
      {"Adv_Html_Button1", "TAdv_Html_Button", "Adv_Html_Panel1", 39, 102, 120, 26},
      {"Adv_Html_ListBox1", "TAdv_Html_ListBox", "Adv_Html_Panel1", 240, 21, 136, 106},
      {"Adv_Html_TextBox3", "TAdv_Html_TextBox", "Adv_Html_Panel1", 30, 47, 120, 26},
  });
  EXPECT_EQ(ChildNames(*demo::fWebRegDataForm(), "Adv_Html_Panel1"),
            (std::vector<std::string>{"Adv_Html_Label1", "Adv_Html_Button1", "Adv_Html_ListBox1",
                                      "Adv_Html_TextBox3"}));
  // Two buttons plus the page make three components on this form.
  CheckControls(*demo::fWebEventTest(), "EventPage", 1, {
      {"Adv_Html_Button1", "TAdv_Html_Button", "EventPage", 57, 39, 106, 31},
      {"Adv_Html_Button2", "TAdv_Html_Button", "EventPage", 126, 207, 103, 28},
  });
}

// Pages are checked piece by piece, so markup the test does not name may change without failing
// it.
bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST_F(PageForms, RenderedTextsCarryTheStoredValues) {
  std::string main = demo::MainPage()->RenderHtml();
  EXPECT_TRUE(Has(main, "<HTML id=\"MainPage\"><HEAD><TITLE>" + Ansi("測試首頁") + "</TITLE>"));
  EXPECT_TRUE(Has(main, "</HEAD>  <body bgColor=\"#F7F0CA\">"));
  EXPECT_TRUE(Has(main, "<div id=\"MainPage_Adv_Html_Panel3\" ms_positioning=\"GridLayout\"  "
                        "style=\"LEFT: 0px; WIDTH: 990px; POSITION: absolute; TOP: 0px; HEIGHT: "
                        "124px; background-color:#F7F0CA\""));
  EXPECT_TRUE(Has(main, "HEIGHT: 343px; background-color:#00FF00\""));
  EXPECT_TRUE(Has(main, "method=\"POST\"  enctype=\"multipart/form-data\" >"));
  EXPECT_TRUE(Has(main, "src=\"./TitlePic.jpg\" "));
  // The escaped backslash means the expected source text is src="\Pic001.jpg".
  EXPECT_TRUE(Has(main, "src=\"\\Pic001.jpg\" "));
  EXPECT_TRUE(Has(main, ">" + Ansi("測試控制項") + "</div>"));
  EXPECT_TRUE(Has(main, "font-size: 11pt; font-family: Courier New; color: #FF00FF; "
                        "text-decoration: underline; font-weight: bold\" ><a href=\"./\">"
                        "Html_Label</a></font>"));
  EXPECT_FALSE(Has(main, "Html_HiddenField"));  // stored invisible
  // The sender in the click handler is the page name joined to the control name by an underscore.
  // This is the same form page_choice_test uses, such as MainPage_Adv_Html_Button2.
  EXPECT_TRUE(Has(main, "onClick=\"DoPageEvent('EVENT_OnBtnClick','MainPage_Adv_Html_Button3','"));

  std::string result = demo::ResultPage()->RenderHtml();
  EXPECT_TRUE(Has(result, "<TITLE>" + Ansi("圖片測試頁") + "</TITLE>"));
  EXPECT_TRUE(Has(result, "<body bgColor=\"#F3E2A7\">"));
  // The same bytes as kBackHomeCaption, which page_choice_test pins.
  EXPECT_TRUE(Has(result, "value=\"\xA6\x5E\xAD\xBA\xAD\xB6\""));
  EXPECT_TRUE(Has(result, "font-size: 18pt; font-family: " + Ansi("細明體") +
                              "; color: #FF0000; font-weight: bold\">" + Ansi("俄羅斯戰機圖集")));
  EXPECT_TRUE(Has(result, "src=\"\\Air03.jpg\" "));

  std::string reg = demo::CustDataRegPage()->RenderHtml();
  EXPECT_TRUE(Has(reg, "<body bgColor=\"#F4FCDC\">"));
  // The same bytes as kEventTestCaption, which page_choice_test pins.
  EXPECT_TRUE(Has(reg, "value=\"\xA8\xC6\xA5\xF3\xB4\xFA\xB8\xD5\xAD\xB6\""));
  EXPECT_TRUE(Has(reg, "<Legend>FieldSet</Legend></fieldset>"));
  EXPECT_TRUE(Has(reg, "background-color:#FFFF00\""));

  std::string event = demo::EventPage()->RenderHtml();
  // EventPage stores no title and no colour, so its TITLE is empty and its body has no bgColor.
  // The exact separators after each tag are part of the expected text.
  EXPECT_TRUE(Has(event, "<HTML id=\"EventPage\"><HEAD><TITLE></TITLE>\r\n"));
  EXPECT_TRUE(Has(event, "</HEAD>  <body>\n\r"));
}

}  // namespace

/*
 * Tests for the HTML page control. Without a template, RenderHtml builds a whole document: the
 * page name as the HTML id, the title, the fixed event script, any body colour or background
 * attributes, each child's HTML, and a closing hidden event form. Background pictures are loaded
 * when a file name is set, but the choice between a background and a colour is made again at each
 * render. With UseTemplate set, the page renders its template file instead, read again at each
 * render. PageOnForm puts a page on a form, and Add places children on that page.
 */
#include <gtest/gtest.h>

#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "tests/platform/components/jpeg_fixture.h"
#include "tests/web_extension/controls/control_fixture.h"

namespace html {
namespace {

using test_fixture::PageOnForm;
using test_fixture::TempDir;

// The script copies its three arguments into the hidden inputs and submits the form. Both
// constants must match what RenderHtml emits byte for byte.
const std::string kScriptLine =
    "<script language=\"javascript\"> function DoPageEvent(EStr,ESender,EDesc) { var "
    "item1,item2,item3,formitem;  item1=document.getElementById(\"EventName\"); "
    "item1.value=EStr;  item2=document.getElementById(\"EventSend\"); item2.value=ESender;  "
    "item3=document.getElementById(\"EventDesc\"); item3.value=EDesc; "
    "formitem=document.getElementById(\"adv_EVENT_PAGE\"); formitem.submit(); }</script>\r\n";

// This form closes body and HTML, so every page rendered without a template ends with it. Its ids
// are the ones the script looks up.
const std::string kHiddenForm =
    "\r\n <form id=\"adv_EVENT_PAGE\"  action=\"\" method=\"POST\">\r\n"
    " <input type=\"hidden\" id=\"EventName\" name=\"EventName\" value=\"NOACTION\">\r\n"
    " <input type=\"hidden\" id=\"EventSend\" name=\"EventSend\" value=\"\">\r\n"
    " <input type=\"hidden\" id=\"EventDesc\" name=\"EventDesc\" value=\"\">\r\n"
    " </form>\r\n</body></HTML>";

// The body attributes are placed right after "<body", so callers pass them with a leading space.
// Children follow the ">\n\r" directly.
std::string Document(const std::string& name, const std::string& title, const std::string& body,
                     const std::string& children) {
  return "<HTML id=\"" + name + "\"><HEAD><TITLE>" + title + "</TITLE>\r\n" + kScriptLine +
         "</HEAD>  <body" + body + ">\n\r" + children + kHiddenForm;
}

// An empty name-only page has an empty title, no body attributes and no children, which makes 726
// bytes in all.
TEST(PageDocument, AnEmptyEventPageIs726Bytes) {
  PageOnForm p("EventPage");
  std::string html = p.page->RenderHtml();
  EXPECT_EQ(html, Document("EventPage", "", "", ""));
  EXPECT_EQ(html.size(), 726u);
  // HtmlLines keeps the whole render as one entry; it is not split at the document's line breaks.
  ASSERT_EQ(p.page->HtmlLines().Count(), 1);
  EXPECT_EQ(p.page->HtmlLines()[0], html);
  p.page->SetVisible(false);  // the page's own Visible is not looked at
  EXPECT_EQ(p.page->RenderHtml(), html);
}

TEST(PageDocument, ChildrenTitleAndBodyColour) {
  PageOnForm p("MainPage");
  p.page->PageTitle = "<T>";
  p.page->SetBGColor(13299959);
  auto* label = p.Add<TAdv_Html_Label>("L", nullptr, 1, 1);
  std::string html = p.page->RenderHtml();
  // Each child's render is followed by "\n\r", in that order. The colour set above appears as the
  // bgColor attribute.
  EXPECT_EQ(html, Document("MainPage", "<T>", " bgColor=\"#F7F0CA\"",
                           label->RenderHtml() + "\n\r"));
  p.page->SetBGColor(platform::clBtnFace);
  // The system colour clBtnFace is written out as the hex value this test expects.
  EXPECT_NE(p.page->RenderHtml().find("<body bgColor=\"#D4D0C8\">"), std::string::npos);
}

// Color starts as clBtnFace and BGColor as clNone. Setting clNone leaves Color unchanged; any
// other value is copied into it.
TEST(PageDocument, BGColorWriterSetsColorUnlessNone) {
  PageOnForm p;
  EXPECT_EQ(p.page->Color(), platform::clBtnFace);
  EXPECT_EQ(p.page->BGColor(), platform::clNone);
  p.page->SetBGColor(platform::clNone);
  EXPECT_EQ(p.page->Color(), platform::clBtnFace);
  p.page->SetBGColor(11002611);
  EXPECT_EQ(p.page->Color(), 11002611);
}

TEST(PageBackground, ExistenceIsCheckedAgainAtEveryRender) {
  TempDir dir;
  PageOnForm p;
  p.page->SetBGColor(13299959);
  // A slash does not divide a stored name, so the folder is set on its own.
  p.page->SetBackGroundFileName("/x/BkgPic.jpg");
  // The whole string, slash included, is kept as the name, and the path stays empty.
  EXPECT_EQ(p.page->BackGroundFilePath, "");
  EXPECT_EQ(p.page->BackGroundFileName(), "/x/BkgPic.jpg");
  p.page->BackGroundFilePath = dir.Path();
  p.page->SetBackGroundFileName("BkgPic.jpg");
  // There is no file yet, so the render falls back to the background colour.
  EXPECT_NE(p.page->RenderHtml().find("<body bgColor=\"#F7F0CA\">"), std::string::npos);

  // The render only checks that the file exists; its contents are never read here.
  dir.Write("BkgPic.jpg", "any bytes: only the name is written");
  EXPECT_NE(p.page->RenderHtml().find("<body background=\"BkgPic.jpg\" >"), std::string::npos);
  std::filesystem::remove(dir.File("BkgPic.jpg"));
  // Once the file is removed, the next render goes back to the colour, because nothing is cached.
  EXPECT_NE(p.page->RenderHtml().find("<body bgColor="), std::string::npos);
}

TEST(PageBackground, FileNameWriterRulesAndPictureLoading) {
  TempDir dir;
  std::string jpeg = test_fixture::MakeJpeg(9, 5, 3, test_fixture::JpegKind::kBaseline);
  PageOnForm p;
  p.page->BackGroundFilePath = dir.Path();
  // A name whose file does not exist sets the name without loading anything.
  p.page->SetBackGroundFileName("Bkg.jpg");  // no file yet: nothing loads
  EXPECT_TRUE(p.page->BackGround().Empty());
  dir.Write("Bkg.jpg", jpeg);
  p.page->SetBackGroundFileName("");  // keeps both and loads the kept file
  EXPECT_EQ(p.page->BackGroundFileName(), "Bkg.jpg");
  EXPECT_EQ(p.page->BackGround().Width(), 9);

  // A value ending in a backslash is taken as a folder only. The path changes and the name is
  // kept.
  p.page->SetBackGroundFileName("C:\\elsewhere\\");  // a folder alone keeps the name
  EXPECT_EQ(p.page->BackGroundFilePath, "C:\\elsewhere\\");
  EXPECT_EQ(p.page->BackGroundFileName(), "Bkg.jpg");
  EXPECT_EQ(p.page->BackGround().Width(), 9);  // no file there: the picture stays

  dir.Write("Bad.jpg", "damaged");
  p.page->BackGroundFilePath = dir.Path();
  // Contents that do not decode raise EInvalidGraphic from the setter itself. A file holding only
  // a GIF signature fails the same way.
  EXPECT_THROW(p.page->SetBackGroundFileName("Bad.jpg"), platform::EInvalidGraphic);
  dir.Write("Bad.gif", "GIF89a");
  EXPECT_THROW(p.page->SetBackGroundFileName("Bad.gif"), platform::EInvalidGraphic);
}

TEST(PageBackground, ARelativeNameCountsFromTheCurrentFolder) {
  TempDir dir;
  // The saved folder is restored before any expectation runs, so a failure cannot leave the
  // process in the temporary folder.
  std::string saved = text::fs_path::GetCurrentDir();
  ASSERT_TRUE(text::fs_path::SetCurrentDir(dir.Path()));
  dir.Write("Here.jpg", "x");
  PageOnForm p;
  p.page->SetBGColor(255);
  // The file holds "x", which is not a picture, so loading throws. The render still writes the
  // background, because the file exists.
  bool loadFailed = false;
  try {
    p.page->SetBackGroundFileName("Here.jpg");
  } catch (const platform::EInvalidGraphic&) {
    loadFailed = true;  // the damaged file was found and read
  }
  std::string html = p.page->RenderHtml();
  text::fs_path::SetCurrentDir(saved);
  EXPECT_TRUE(loadFailed);
  EXPECT_NE(html.find("<body background=\"Here.jpg\" >"), std::string::npos);
}

// In template mode the file is split at CR LF, LF or a lone CR, and each line is written back
// ending in CR LF. A NUL byte ends the text: in the fourth case the last line is "tw". An empty
// file renders as empty.
TEST(PageTemplate, LinesEndInCrLfAndTheFileIsReadAgain) {
  TempDir dir;
  PageOnForm p;
  p.page->UseTemplate = true;
  p.Add<TAdv_Html_Label>("L");  // children are not rendered in the template branch
  struct Case {
    std::string file, expected;
  } cases[] = {
      {"one\r\ntwo", "one\r\ntwo\r\n"},
      {"one\ntwo\n", "one\r\ntwo\r\n"},
      {"one\rtwo", "one\r\ntwo\r\n"},
      {std::string("one\r\ntw\0o\r\nthree", 17), "one\r\ntw\r\n"},
      {"", ""},
  };
  p.page->TemplateFile = dir.File("page.htm");
  for (const Case& c : cases) {
    dir.Write("page.htm", c.file);
    EXPECT_EQ(p.page->RenderHtml(), c.expected);
  }
  dir.Write("page.htm", "a\nb");
  p.page->RenderHtml();
  // "a\nb" gives two lines, so HtmlLines is refilled from the template at each render.
  EXPECT_EQ(p.page->HtmlLines().Count(), 2);

  std::filesystem::remove(dir.File("page.htm"));
  // A missing file, like an empty TemplateFile, renders as empty and leaves HtmlLines with no
  // entries.
  EXPECT_EQ(p.page->RenderHtml(), "");
  EXPECT_EQ(p.page->HtmlLines().Count(), 0);
  p.page->TemplateFile = "";
  EXPECT_EQ(p.page->RenderHtml(), "");
}

// Descrip defaults to "Empty" and returns to it when set to empty. The display name is
// "AutoDownToClientFile : " followed by that description.
TEST(ClientFiles, ItemsNameThemselvesFromTheirDescription) {
  PageOnForm p;
  auto* item = static_cast<TAdv_WebClientFileItem*>(p.page->ToClientFiles().Add());
  EXPECT_EQ(item->Descrip(), "Empty");
  EXPECT_EQ(item->GetDisplayName(), "AutoDownToClientFile : Empty");
  item->SetDescrip("Logo");
  EXPECT_EQ(item->GetDisplayName(), "AutoDownToClientFile : Logo");
  item->SetDescrip("");
  EXPECT_EQ(item->Descrip(), "Empty");
  item->SrcFile = "a.txt";
  auto* copy = static_cast<TAdv_WebClientFileItem*>(p.page->ToClientFiles().Add());
  copy->Assign(*item);
  EXPECT_EQ(copy->SrcFile, "a.txt");
  EXPECT_EQ(copy->GetDisplayName(), "AutoDownToClientFile : Empty");
}

}  // namespace
}  // namespace html

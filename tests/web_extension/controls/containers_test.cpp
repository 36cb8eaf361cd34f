/*
 * Checks how the HTML page controls render their children and where they place them. It covers
 * which children a page, section, form or frame emits, the page-name prefix each control's
 * HtmlName gets at every depth, absolute coordinates in each kind of holder, and the exact markup
 * of panels, field sets and forms. Each test builds a fresh PageOnForm and adds controls with Add;
 * an omitted or null parent puts the control on the page. It then calls RenderHtml or
 * RenderChildren, and checks positions and HtmlName only after a render has run.
 */
#include <gtest/gtest.h>

#include "tests/web_extension/controls/control_fixture.h"

namespace html {
namespace {

using test_fixture::Between;
using test_fixture::PageOnForm;

// Bare subclasses that only re-register under a new class name, so the dispatch tests can tell
// exact-class handling apart from inherited handling.
class TMyFrame : public platform::TFrame {
  PLATFORM_CLASS(TMyFrame, platform::TFrame)
 public:
  using TFrame::TFrame;
};
class TMyPanel : public TAdv_Html_Panel {
  PLATFORM_CLASS(TMyPanel, TAdv_Html_Panel)
 public:
  using TAdv_Html_Panel::TAdv_Html_Panel;
};
class TMyLabel : public TAdv_Html_Label {
  PLATFORM_CLASS(TMyLabel, TAdv_Html_Label)
 public:
  using TAdv_Html_Label::TAdv_Html_Label;
};

// A label whose text is its name, so a dispatch result reads as a list of names.
TAdv_Html_Label* Marker(PageOnForm& p, const std::string& name, platform::TControl* parent) {
  // The parent may be any control, including a platform container, so Marker also serves to show
  // that a child is dropped.
  auto* label = p.Add<TAdv_Html_Label>(name, parent);
  label->SetText(name);
  return label;
}

// The label texts in the order they stand, with "|" for each LF CR separator.
std::string Shape(const std::string& html) {
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    // The pair is consumed as one unit; the loop's own increment skips its second character.
    if (html.compare(i, 2, "\n\r") == 0) {
      out += "|";
      ++i;
    } else if (html.compare(i, 1, ">") == 0 && i + 1 < html.size() && html[i + 1] != '<') {
      std::size_t end = html.find("</font>", i);
      if (end != std::string::npos) {
        out += html.substr(i + 1, end - i - 1);
        // This leaves i on the final '>' of "</font>", and the loop increment steps past it.
        i = end + 6;
      }
    }
  }
  return out;
}

TEST(ChildDispatch, VisibleInvisibleLeavesAndContainers) {
  PageOnForm p;
  auto* section = p.Add<TAdv_Html_Section>("Sec");
  Marker(p, "A", section);
  Marker(p, "B", section)->SetVisible(false);
  p.Add<TAdv_Html_Panel>("C", section)->SetVisible(false);
  auto* d = p.Add<TAdv_Html_Section>("D", section);
  Marker(p, "d1", d);
  // Trace: "A|" from A; a bare "|" from the invisible label B, since the next test shows an
  // invisible panel such as C adds nothing; "d1|" from inside D; then "|" for D itself.
  EXPECT_EQ(Shape(RenderChildren(*section, "P", PassPosition::kNo)), "A||d1||");
}

TEST(ChildDispatch, WhichChildrenRender) {
  struct Case {
    const char* description;
    // Builds the case's controls on the page that the loop then renders.
    void (*build)(PageOnForm&);
    std::string shape;
  } cases[] = {
      {"empty section adds its separator only",
       [](PageOnForm& p) { p.Add<TAdv_Html_Section>("S"); }, "|"},
      {"section of invisible containers",
       [](PageOnForm& p) {
         auto* s = p.Add<TAdv_Html_Section>("S");
         p.Add<TAdv_Html_Panel>("X", s)->SetVisible(false);
       },
       "|"},
      {"invisible section adds nothing",
       [](PageOnForm& p) { p.Add<TAdv_Html_Section>("S")->SetVisible(false); }, ""},
      {"derived container class is ignored",
       [](PageOnForm& p) { Marker(p, "x", p.Add<TMyPanel>("M")); }, ""},
      {"derived leaf class renders",
       [](PageOnForm& p) { p.Add<TMyLabel>("M")->SetText("m"); }, "m|"},
      {"form inside a form is not rendered",
       [](PageOnForm& p) {
         // Only y and the outer form's separator appear, so the inner form and its marker x are
         // skipped.
         auto* outer = p.Add<TAdv_Html_Form>("F");
         Marker(p, "x", p.Add<TAdv_Html_Form>("G", outer));
         Marker(p, "y", outer);
       },
       "y||"},
      {"frame: its leaves only",
       [](PageOnForm& p) {
         auto* frame = p.Add<TMyFrame>("Fr");
         Marker(p, "f1", frame);
         // Inside a frame only direct leaves come out, and the nested panel's marker is lost.
         Marker(p, "x", p.Add<TAdv_Html_Panel>("Pn", frame));
         Marker(p, "f2", frame);
       },
       "f1|f2|"},
      {"invisible frame adds nothing",
       [](PageOnForm& p) {
         auto* frame = p.Add<TMyFrame>("Fr");
         frame->SetVisible(false);
         Marker(p, "f1", frame);
       },
       ""},
      {"an instance of TFrame itself is ignored",
       [](PageOnForm& p) { Marker(p, "x", p.Add<platform::TFrame>("Fr")); }, ""},
      {"platform controls are ignored",
       [](PageOnForm& p) { Marker(p, "x", p.Add<platform::TScrollBox>("Sb")); }, ""},
  };
  for (const Case& c : cases) {
    PageOnForm p;
    c.build(p);
    std::string html = RenderChildren(*p.page, "P", PassPosition::kNo);
    std::string shape = Shape(html);
    // Containers' own markup carries no label texts; drop the panel's own line breaks.
    EXPECT_EQ(shape, c.shape) << c.description << "\n" << html;
  }
}

TEST(ChildDispatch, EveryDepthGetsThePageName) {
  // Page name "MainPage" plus "_" plus the control's own name, at whatever nesting depth the
  // control sits.
  PageOnForm p("MainPage");
  auto* section = p.Add<TAdv_Html_Section>("S");
  auto* form = p.Add<TAdv_Html_Form>("F", section);
  auto* panel = p.Add<TAdv_Html_Panel>("Pn", form);
  auto* box = p.Add<TAdv_Html_TextBox>("Deep", panel);
  p.page->RenderHtml();
  EXPECT_EQ(box->HtmlName, "MainPage_Deep");
  EXPECT_EQ(form->HtmlName, "MainPage_F");
  EXPECT_EQ(panel->HtmlName, "MainPage_Pn");
}

// Where a leaf at 10, 5 (or a panel or field set at 10, 20) lands in each setting.
TEST(Positions, LeavesPanelsAndFieldSets) {
  // Some holders appear only in the container cases below; kPage uses the page as holder through
  // the switch's default branch.
  enum class Holder { kPage, kPanel, kFieldSet, kSection, kForm, kSectionInForm, kPanelInSection,
                      kPanelInPanel, kFieldSetInSection, kFrame };
  struct Case {
    Holder holder;
    int leafX, leafY;
  } leafCases[] = {
      {Holder::kPage, 10, 5},        {Holder::kPanel, 10, 5},  {Holder::kFieldSet, 10, 5},
      {Holder::kSection, 110, 55},   {Holder::kForm, 110, 55}, {Holder::kSectionInForm, 30, 25},
      {Holder::kFrame, 110, 55},
  };
  for (const Case& c : leafCases) {
    PageOnForm p;
    platform::TControl* holder = p.page;
    switch (c.holder) {
      case Holder::kPanel: holder = p.Add<TAdv_Html_Panel>("H", nullptr, 100, 50); break;
      case Holder::kFieldSet: holder = p.Add<TAdv_Html_FieldSet>("H", nullptr, 100, 50); break;
      case Holder::kSection: holder = p.Add<TAdv_Html_Section>("H", nullptr, 100, 50); break;
      case Holder::kForm: holder = p.Add<TAdv_Html_Form>("H", nullptr, 100, 50); break;
      case Holder::kFrame: holder = p.Add<TMyFrame>("H", nullptr, 100, 50); break;
      case Holder::kSectionInForm:
        holder = p.Add<TAdv_Html_Section>("H", p.Add<TAdv_Html_Form>("F", nullptr, 100, 50), 20, 20);
        break;
      default: break;
    }
    auto* leaf = p.Add<TAdv_Html_TextBox>("L", holder, 10, 5);
    std::string html = p.page->RenderHtml();
    EXPECT_EQ(leaf->AbsoluteLeft, c.leafX) << static_cast<int>(c.holder);
    EXPECT_EQ(leaf->AbsoluteTop, c.leafY) << static_cast<int>(c.holder);
    // Besides the stored coordinate, the rendered style must carry the same LEFT value.
    EXPECT_NE(html.find("LEFT: " + std::to_string(c.leafX) + "px;"), std::string::npos);
  }

  struct ContainerCase {
    Holder holder;
    int x, y;
  } containerCases[] = {
      {Holder::kPage, 10, 20},
      {Holder::kPanelInSection, 110, 70},
      {Holder::kPanelInPanel, 110, 70},
      {Holder::kFieldSetInSection, 110, 70},
  };
  for (const ContainerCase& c : containerCases) {
    PageOnForm p;
    platform::TControl* parent = p.page;
    if (c.holder == Holder::kPanelInSection || c.holder == Holder::kFieldSetInSection)
      parent = p.Add<TAdv_Html_Section>("H", nullptr, 100, 50);
    if (c.holder == Holder::kPanelInPanel) parent = p.Add<TAdv_Html_Panel>("H", nullptr, 100, 50);
    std::string html;
    if (c.holder == Holder::kFieldSetInSection) {
      auto* fs = p.Add<TAdv_Html_FieldSet>("X", parent, 10, 20);
      p.page->RenderHtml();
      EXPECT_EQ(fs->AbsoluteLeft, c.x);
      EXPECT_EQ(fs->AbsoluteTop, c.y);
    } else {
      auto* panel = p.Add<TAdv_Html_Panel>("X", parent, 10, 20);
      html = p.page->RenderHtml();
      EXPECT_EQ(panel->AbsoluteLeft, c.x) << static_cast<int>(c.holder);
      EXPECT_EQ(panel->AbsoluteTop, c.y) << static_cast<int>(c.holder);
    }
  }
}

TEST(Positions, APageAwayFromTheOriginShiftsItsPanelsOnly) {
  PageOnForm p;
  p.page->SetLeft(3);
  p.page->SetTop(4);
  auto* panel = p.Add<TAdv_Html_Panel>("X", nullptr, 10, 20);
  auto* leaf = p.Add<TAdv_Html_TextBox>("L", nullptr, 10, 20);
  p.page->RenderHtml();
  // The page's 3, 4 offset is added to a panel but not to a leaf, which stays at 10.
  EXPECT_EQ(panel->AbsoluteLeft, 13);
  EXPECT_EQ(panel->AbsoluteTop, 24);
  EXPECT_EQ(leaf->AbsoluteLeft, 10);
}

TEST(Panel, TheWorkedExampleAndItsColourRules) {
  PageOnForm p("MainPage");
  auto* panel = p.Add<TAdv_Html_Panel>("Adv_Html_Panel1", nullptr, 9, 411);
  panel->SetWidth(457);
  panel->SetHeight(343);
  panel->SetColor(platform::clLime);
  panel->HtmlNamePrefix = "MainPage";
  const std::string head =
      "<div id=\"MainPage_Adv_Html_Panel1\" ms_positioning=\"GridLayout\"  style=\"LEFT: 9px; "
      "WIDTH: 457px; POSITION: absolute; TOP: 411px; HEIGHT: 343px";
  // clLime is appended to the style as a background-color; with clNone the style closes without
  // one.
  EXPECT_EQ(panel->RenderHtml(),
            head + "; background-color:#00FF00\" ms_positioning=\"GridLayout\" >\r\n</div>");
  panel->SetColor(platform::clNone);
  EXPECT_EQ(panel->RenderHtml(), head + "\" ms_positioning=\"GridLayout\" >\r\n</div>");

  panel->SetParentColor(true);  // no stored colour: the page's
  // 13299959 is 0xCAF0F7; its low byte comes first in the output, giving #F7F0CA.
  p.page->SetBGColor(13299959);
  EXPECT_NE(panel->RenderHtml().find("background-color:#F7F0CA\""), std::string::npos);
  panel->SetColor(platform::clBtnFace);
  // After an explicit SetColor, the expected output is that colour's value, not the page's.
  EXPECT_NE(panel->RenderHtml().find("background-color:#D4D0C8\""), std::string::npos);
}

TEST(Panel, ForTemplateRendersItsChildrenAlone) {
  PageOnForm p;
  auto* panel = p.Add<TAdv_Html_Panel>("X", nullptr, 10, 20);
  panel->ForTemplate = true;
  auto* leaf = p.Add<TAdv_Html_Label>("L", panel, 1, 2);
  panel->HtmlNamePrefix = "P";
  std::string html = panel->RenderHtml();
  // A template panel emits no div of its own: only its children plus the "\n\r" separator, and it
  // gets no HtmlName.
  EXPECT_EQ(html, leaf->RenderHtml() + "\n\r");
  EXPECT_EQ(panel->HtmlName, "");
  EXPECT_EQ(leaf->AbsoluteLeft, 1);
}

TEST(FieldSet, TheWorkedExampleAndTheLegendAfterTheChildren) {
  PageOnForm p;
  auto* fs = p.Add<TAdv_Html_FieldSet>("F", nullptr, 6, 6);
  fs->SetWidth(469);
  fs->SetHeight(253);
  const std::string head =
      " <fieldset style=\"LEFT: 6px; WIDTH: 469px; POSITION: absolute; TOP: 6px; HEIGHT: 253px\" >";
  // With no Legend assigned, the default legend text is "FieldSet".
  EXPECT_EQ(fs->RenderHtml(), head + " <Legend>FieldSet</Legend></fieldset>\r\n");
  auto* leaf = p.Add<TAdv_Html_Label>("L", fs);
  fs->HtmlNamePrefix = "P";
  fs->Legend = "<\"x";
  std::string html = fs->RenderHtml();
  // Children come before the legend, and the legend text appears exactly as assigned, with no
  // escaping of '<' or '"'.
  EXPECT_EQ(html, head + leaf->RenderHtml() + "\n\r <Legend><\"x</Legend></fieldset>\r\n");
  fs->Legend = "";
  // An empty Legend drops the Legend element entirely.
  EXPECT_EQ(fs->RenderHtml().find("Legend"), std::string::npos);
}

TEST(Form, HeadMethodEnctypeAndMailto) {
  PageOnForm p("MainPage");
  auto* form = p.Add<TAdv_Html_Form>("Adv_Html_Form1");
  form->HtmlNamePrefix = "MainPage";
  // The default form has an empty action and method GET.
  EXPECT_EQ(form->RenderHtml(),
            "<FORM id=\"MainPage_Adv_Html_Form1\" name=\"MainPage_Adv_Html_Form1\" action=\"\"  "
            "method=\"GET\" ></FORM>");
  form->Method = POST;
  auto* upload = p.Add<TAdv_Html_FileUpLoad>("U", form);
  upload->SetVisible(false);  // an invisible upload control still asks for multipart
  std::string html = form->RenderHtml();
  EXPECT_EQ(html.substr(0, html.find('>') + 1),
            "<FORM id=\"MainPage_Adv_Html_Form1\" name=\"MainPage_Adv_Html_Form1\" action=\"\"  "
            "method=\"POST\"  enctype=\"multipart/form-data\" >");
  EXPECT_EQ(html.substr(html.size() - 7), "</FORM>");

  upload->SetParent(p.Add<TAdv_Html_Panel>("Pn", form));  // deeper down does not count
  // Only a direct child upload control adds the multipart enctype.
  EXPECT_EQ(form->RenderHtml().find("enctype"), std::string::npos);

  form->ToSendMail = true;
  // ToSendMail replaces the action with "mailto:".
  EXPECT_NE(form->RenderHtml().find("action=\"mailto:\""), std::string::npos);
  form->SetVisible(false);
  // An invisible form renders nothing at all.
  EXPECT_EQ(form->RenderHtml(), "");
}

}  // namespace
}  // namespace html

// The demonstration application's page choice, rule by rule, with a renderer that names
// the page it was asked for.
#include <gtest/gtest.h>

#include <string>

#include "web_extension/app/page_choice.h"
#include "web_extension/app/pub_request.h"

namespace {

using web_extension::DemoPage;

// The captions as the library holds them. The rows below compare event descriptions with these
// exact bytes, so the same caption in another encoding does not match.
const std::string kHome(web_extension::kBackHomeCaption);
const std::string kEventTest(web_extension::kEventTestCaption);

// Gives each page its own text, so a test can see which page the chooser asked the renderer for.
// kNone falls through to "none".
std::string Name(DemoPage page) {
  switch (page) {
    case DemoPage::kMainPage: return "MainPage";
    case DemoPage::kResultPage: return "ResultPage";
    case DemoPage::kCustDataRegPage: return "CustDataRegPage";
    case DemoPage::kEventPage: return "EventPage";
    case DemoPage::kNone: break;
  }
  return "none";
}

// Builds a request with only the three event fields set and runs the page choice with a renderer
// that returns the page's name. The one exception is the page equal to emptyPage, which renders as
// an empty string; with the default kNone, every real page renders its name.
std::string Compose(const std::string& name, const std::string& sender, const std::string& desc,
                    DemoPage emptyPage = DemoPage::kNone) {
  web_extension::TPub_Request request;
  request.EventName = name;
  request.EventSend = sender;
  request.EventDesc = desc;
  // The renderer can be called more than once per choice: when the first page renders empty, the
  // chooser asks again for the home page, as the fallback test shows.
  return web_extension::ComposeDemoPage(request, [&](DemoPage page) {
    return page == emptyPage ? std::string() : Name(page);
  });
}

// Pins both captions to fixed byte sequences, so any change in how they are stored fails here
// before the rule tests.
TEST(PageChoice, CaptionsAreTheirCodePage950Bytes) {
  EXPECT_EQ(kHome, "\xA6\x5E\xAD\xBA\xAD\xB6");
  EXPECT_EQ(kEventTest, "\xA8\xC6\xA5\xF3\xB4\xFA\xB8\xD5\xAD\xB6");
}

// One row per rule case, listed in the order the chooser applies its rules; r.why is printed with
// any mismatch.
TEST(PageChoice, RulesInOrder) {
  struct Row {
    const char* why;
    std::string name, sender, desc, page;
  };
  const std::string click = "EVENT_OnBtnClick";
  const Row rows[] = {
      {"no event name", "", "x", "y", "MainPage"},
      {"back home, whatever the sender", click, "MainPage_Adv_Html_Button2", kHome, "MainPage"},
      {"the home page's query button", click, "MainPage_Adv_Html_Button2", "Html_Button",
       "ResultPage"},
      {"bare AAButton1 before the event-test caption", click, "AAButton1", kEventTest, "MainPage"},
      {"bare RegButton1", click, "RegButton1", "x", "MainPage"},
      {"the home page's panel button", click, "MainPage_Adv_Html_Button1", "Html_Button",
       "CustDataRegPage"},
      {"the event-test caption", click, "CustDataRegPage_Adv_Html_Button1", kEventTest,
       "EventPage"},
      {"the posted button: no rule, second try", click, "MainPage_Adv_Html_Button3",
       "Html_Button", "MainPage"},
      {"event page button: second try", click, "EventPage_Adv_Html_Button1", "Html_Button",
       "MainPage"},
      {"a caption in another code page is not the caption", click, "S", "回首頁", "MainPage"},
      {"an unknown event name gives the empty text", "NOACTION", "x", kHome, ""},
      {"names compare with letter case", "event_onbtnclick", "AAButton1", "", ""},
  };
  // Every row uses the default emptyPage, so the text returned is exactly the name of the chosen
  // page, or empty when the chooser renders nothing.
  for (const Row& r : rows) EXPECT_EQ(Compose(r.name, r.sender, r.desc), r.page) << r.why;
}

// A query-button click chooses ResultPage; that page renders empty here, so the second try returns
// the home page's name.
TEST(PageChoice, AnEmptyPageOfAButtonClickFallsBackToTheHomePage) {
  EXPECT_EQ(Compose("EVENT_OnBtnClick", "MainPage_Adv_Html_Button2", "x", DemoPage::kResultPage),
            "MainPage");
  // Without an event name there is no second try.
  EXPECT_EQ(Compose("", "", "", DemoPage::kMainPage), "");
}

}  // namespace

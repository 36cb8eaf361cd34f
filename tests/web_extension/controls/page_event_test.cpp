/*
 * Checks how a page event comes back from the browser in each of its two forms: a query-string
 * cipher of "name=sender@description" and a posted body of three named fields whose description is
 * a cipher. Encipher runs EncryptStr with the build key and true, which DecipherEvent in the
 * fixture reverses with false. The round-trip tests take the cipher from a rendered button and
 * parse it back, while the tables start each field at "old", so any rejected input shows up as
 * three untouched fields.
 */
#include <gtest/gtest.h>

#include "tests/web_extension/controls/control_fixture.h"
#include "platform/base/text.h"

namespace html {
namespace {

std::string Encipher(const std::string& s) { return EncryptStr(s, PageEventKey(), true); }

TEST(PageEventKey, IsTheBuildSetting) { EXPECT_EQ(PageEventKey(), "KW"); }

TEST(QueryEvent, RoundTripThroughTheRenderedButton) {
  test_fixture::PageOnForm p("MainPage");
  auto* button = p.Add<TAdv_Html_Button>("Adv_Html_Button2");
  button->SetEventType(evtQueryString);
  button->SetValue("a<b>&\"c");
  std::string html = test_fixture::RenderLeaf(*button, "MainPage");
  std::string cipher = test_fixture::Between(html, "pathname+'?", "'");
  PageEventFields fields;
  ParseQueryEvent(cipher, fields);
  EXPECT_TRUE(fields.HasEvent());
  EXPECT_EQ(fields.EventName, "EVENT_OnBtnClick");
  EXPECT_EQ(fields.EventSend, "MainPage_Adv_Html_Button2");
  EXPECT_EQ(fields.EventDesc, "a<b>&\"c");
}

TEST(QueryEvent, Table) {
  // Every rejected query leaves all three fields as they were: a short payload, a prefix not
  // written as "EVENT_" in capitals, an empty query, text that is not hexadecimal and a cipher
  // made with another key; hexadecimal in lower case is accepted.
  struct Case {
    const char* description;
    std::string query;
    PageEventFields expected;
  } cases[] = {
      {"worked example",
       Encipher("EVENT_OnBtnClick=MainPage_Adv_Html_Button2@Html_Button"),
       {"EVENT_OnBtnClick", "MainPage_Adv_Html_Button2", "Html_Button"}},
      {"lower-case hexadecimal",
       text::LowerCase(Encipher("EVENT_OnBtnClick=MainPage_Adv_Html_Button2@Html_Button")),
       {"EVENT_OnBtnClick", "MainPage_Adv_Html_Button2", "Html_Button"}},
      {"= in the description goes back to the sender", Encipher("EVENT_OnBtnClick=S@a=b"),
       {"EVENT_OnBtnClick", "Sb", "a"}},
      {"a second @ is dropped", Encipher("EVENT_OnBtnClick=S@x@y"), {"EVENT_OnBtnClick", "S", "xy"}},
      {"further codes", Encipher("EVENT_OnBtnClick=S@&#58;%3B$#105&amp;lt;"),
       {"EVENT_OnBtnClick", "S", ":;_&lt;"}},
      {"too short", Encipher("EVENT_A=b@c"), {"old", "old", "old"}},
      {"lower-case prefix", Encipher("event_OnBtnClick=S@d"), {"old", "old", "old"}},
      {"empty", "", {"old", "old", "old"}},
      {"not hexadecimal", "EVENT_OnBtnClick=S@d", {"old", "old", "old"}},
      {"another key", EncryptStr("EVENT_OnBtnClick=S@d", "QZ", true), {"old", "old", "old"}},
  };
  for (const Case& c : cases) {
    PageEventFields fields{"old", "old", "old"};
    ParseQueryEvent(c.query, fields);
    EXPECT_EQ(fields.EventName, c.expected.EventName) << c.description;
    EXPECT_EQ(fields.EventSend, c.expected.EventSend) << c.description;
    EXPECT_EQ(fields.EventDesc, c.expected.EventDesc) << c.description;
  }
}

TEST(QueryEvent, AnExistingDescriptionIsUnescapedEvenWithoutAnEvent) {
  // Even with an empty query, the description already in the fields is unescaped, while HasEvent
  // stays false because the name is empty.
  PageEventFields fields{"", "", "a&lt;b"};
  ParseQueryEvent("", fields);
  EXPECT_EQ(fields.EventDesc, "a<b");
  EXPECT_FALSE(fields.HasEvent());
}

TEST(QueryEvent, ASecondByteOfAtIsLostOnTheWay) {
  PageEventFields fields;
  // A query payload loses the byte following \xA5 here, while the posted form keeps all three
  // bytes.
  ParseQueryEvent(QueryEventCipher("S", "\xA5\x40x"), fields);
  EXPECT_EQ(fields.EventDesc, "\xA5x");
  PageEventFields posted;
  ParseFormEvent("EventName=EVENT_OnBtnClick&EventSend=S&EventDesc=" + FormEventCipher("\xA5\x40x"),
                 posted);
  EXPECT_EQ(posted.EventDesc, "\xA5\x40x");
}

TEST(FormEvent, Table) {
  struct Case {
    const char* description;
    std::string body;
    PageEventFields expected;
  } cases[] = {
      {"posted event", "EventName=EVENT_OnBtnClick&EventSend=P_B&EventDesc=" + Encipher("x y"),
       {"EVENT_OnBtnClick", "P_B", "x y"}},
      {"untouched hidden form", "EventName=NOACTION&EventSend=&EventDesc=", {"NOACTION", "", ""}},
      {"a name missing", "EventName=E&EventSend=S", {"old", "old", "old"}},
      {"a name in another case", "EventName=E&eventsend=S&EventDesc=", {"old", "old", "old"}},
      {"nothing decoded", "EventName=%41&EventSend=a+b&EventDesc=", {"%41", "a+b", ""}},
      {"a later pair wins", "EventName=A&EventSend=S&EventDesc=&EventName=B", {"B", "S", ""}},
      {"a pair without = changes nothing", "EventName=A&EventSend&EventDesc=", {"A", "old", ""}},
      {"a value holding =", "EventName=A&EventSend=x=y&EventDesc=", {"A", "old", ""}},
      {"the description is not unescaped",
       "EventName=A&EventSend=S&EventDesc=" + Encipher("a&lt;b"), {"A", "S", "a&lt;b"}},
  };
  for (const Case& c : cases) {
    PageEventFields fields{"old", "old", "old"};
    ParseFormEvent(c.body, fields);
    EXPECT_EQ(fields.EventName, c.expected.EventName) << c.description;
    EXPECT_EQ(fields.EventSend, c.expected.EventSend) << c.description;
    EXPECT_EQ(fields.EventDesc, c.expected.EventDesc) << c.description;
  }
}

TEST(FormEvent, RoundTripThroughTheRenderedButton) {
  test_fixture::PageOnForm p("MainPage");
  auto* button = p.Add<TAdv_Html_Button>("Adv_Html_Button3");
  button->SetEventType(evtFormSumit);
  button->SetValue(" Html & Button ");
  std::string html = test_fixture::RenderLeaf(*button, "MainPage");
  // The sender is read from the first argument after the event name, then used to find the cipher
  // that follows it.
  std::string sender = test_fixture::Between(html, "DoPageEvent('EVENT_OnBtnClick','", "'");
  std::string cipher = test_fixture::Between(html, sender + "','", "'");
  PageEventFields fields;
  ParseFormEvent("EventName=EVENT_OnBtnClick&EventSend=" + sender + "&EventDesc=" + cipher, fields);
  EXPECT_TRUE(fields.HasEvent());
  EXPECT_EQ(fields.EventSend, "MainPage_Adv_Html_Button3");
  // Leading and trailing spaces and the ampersand survive the posted round trip unchanged.
  EXPECT_EQ(fields.EventDesc, " Html & Button ");
}

TEST(UnescapeEventDesc, TenPassesInOrder) {
  // The passes run in a fixed order with "&amp;" last, which is why "&amp;lt;" ends as "&lt;"
  // rather than "<"; percent codes are matched only in upper case, so "%3a" stays.
  EXPECT_EQ(UnescapeEventDesc("&lt;&gt;&quot;&amp;&#58;&#59;$#105%3A%3B%5F"), "<>\"&:;_:;_");
  EXPECT_EQ(UnescapeEventDesc("&amp;lt;"), "&lt;");  // the ampersand goes last
  EXPECT_EQ(UnescapeEventDesc("%3a"), "%3a");
}

}  // namespace
}  // namespace html

// The page choice of the demonstration application: which of its four pages answers a
// request, from the request's page-event fields alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace web_extension {

class TPub_Request;

enum class DemoPage { kNone, kMainPage, kResultPage, kCustDataRegPage, kEventPage };

// The two captions the choice compares, as code page 950 bytes: "回首頁" and "事件測試頁".
inline constexpr std::string_view kBackHomeCaption = "\xA6\x5E\xAD\xBA\xAD\xB6";
inline constexpr std::string_view kEventTestCaption = "\xA8\xC6\xA5\xF3\xB4\xFA\xB8\xD5\xAD\xB6";
inline constexpr std::string_view kButtonClickEvent = "EVENT_OnBtnClick";

// The first matching rule: no event name gives the home page; a button click picks its page
// by caption or sender; any other event name gives kNone (an empty page).
DemoPage ChooseDemoPage(const TPub_Request& request);

// The page text for the request: the chosen page's text, where a button click whose page
// came out empty falls back to the home page.
std::string ComposeDemoPage(const TPub_Request& request,
                            const std::function<std::string(DemoPage)>& render);

}  // namespace web_extension

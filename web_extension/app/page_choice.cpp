#include "web_extension/app/page_choice.h"

#include "web_extension/app/pub_request.h"

namespace web_extension {

namespace {

DemoPage ChooseForButtonClick(const TPub_Request& request) {
  const std::string& sender = request.EventSend;
  if (request.EventDesc == kBackHomeCaption) return DemoPage::kMainPage;
  if (sender == "MainPage_Adv_Html_Button2") return DemoPage::kResultPage;
  // The bare component names, as the application names these buttons; their senders carry
  // the page prefix and reach the home page by their caption instead.
  if (sender == "AAButton1" || sender == "RegButton1") return DemoPage::kMainPage;
  if (sender == "MainPage_Adv_Html_Button1") return DemoPage::kCustDataRegPage;
  if (request.EventDesc == kEventTestCaption) return DemoPage::kEventPage;
  return DemoPage::kNone;
}

}  // namespace

DemoPage ChooseDemoPage(const TPub_Request& request) {
  if (request.EventName.empty()) return DemoPage::kMainPage;
  if (request.EventName == kButtonClickEvent) return ChooseForButtonClick(request);
  return DemoPage::kNone;
}

std::string ComposeDemoPage(const TPub_Request& request,
                            const std::function<std::string(DemoPage)>& render) {
  DemoPage page = ChooseDemoPage(request);
  std::string text = page == DemoPage::kNone ? std::string() : render(page);
  if (request.EventName == kButtonClickEvent && text.empty()) text = render(DemoPage::kMainPage);
  return text;
}

}  // namespace web_extension

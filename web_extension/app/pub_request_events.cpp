// The request's two page-event readers, on top of the control library's parsers.
#include "web_extension/app/pub_request.h"
#include "web_extension/controls/page_event.h"

namespace web_extension {

namespace {

// Starts from the request's current values, so a field the parser does not find keeps its old
// value once stored back.
html::PageEventFields EventFieldsOf(const TPub_Request& request) {
  return {request.EventName, request.EventSend, request.EventDesc};
}

// Overwrites all three event fields with whatever the parser left in them.
void StoreEventFields(TPub_Request& request, html::PageEventFields fields) {
  request.EventName = std::move(fields.EventName);
  request.EventSend = std::move(fields.EventSend);
  request.EventDesc = std::move(fields.EventDesc);
}

}  // namespace

void TPub_Request::ParseQueryEvent() {
  html::PageEventFields fields = EventFieldsOf(*this);
  html::ParseQueryEvent(QueryString, fields);
  StoreEventFields(*this, std::move(fields));
}

void TPub_Request::ParseFormEvent(std::string_view body) {
  html::PageEventFields fields = EventFieldsOf(*this);
  html::ParseFormEvent(body, fields);
  StoreEventFields(*this, std::move(fields));
}

}  // namespace web_extension

// The posted event form's parser over any body.
#include <cstdint>

#include "fuzz_input.h"
#include "web_extension/controls/page_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string body = fuzz_input::Text(data, size);
  html::PageEventFields fields;
  html::ParseFormEvent(body, fields);
  // Neither the parsed event name nor the sender may come out longer than the body; a broken
  // property aborts through Require.
  fuzz_input::Require(fields.EventName.size() <= body.size(), "name within the body");
  fuzz_input::Require(fields.EventSend.size() <= body.size(), "sender within the body");
  return 0;
}

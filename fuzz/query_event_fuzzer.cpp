// The query-string event parser. Arbitrary text rarely deciphers, so the input is also
// enciphered under the page-event key first: the parser then sees it as its event text.
#include <cstdint>

#include "fuzz_input.h"
#include "web_extension/controls/page_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzz_input::Text(data, size);
  html::PageEventFields raw;
  html::ParseQueryEvent(text, raw);

  html::PageEventFields enciphered;
  html::ParseQueryEvent(html::EncryptStr(text, html::PageEventKey(), true), enciphered);
  fuzz_input::Require(enciphered.EventSend.size() <= text.size(), "sender within the text");

  html::UnescapeEventDesc(text);
  return 0;
}

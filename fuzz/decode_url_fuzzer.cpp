// The %-decoder: any text decodes or fails with "Invalid hex digit in URL", never a crash.
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "http_server/core/sock_util.h"
#include "platform/base/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzz_input::Text(data, size);
  try {
    std::string decoded = http_server::DecodeURL(text);
    fuzz_input::Require(decoded.size() <= text.size(), "decoding never lengthens a text");
    if (text.find('%') == std::string::npos)
      fuzz_input::Require(decoded.size() == text.size(), "without an escape every byte stays");
  } catch (const platform::EConvertError& e) {
    fuzz_input::Require(e.Message() == "Invalid hex digit in URL", "the decoder's one error");
  }
  return 0;
}

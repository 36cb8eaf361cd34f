// The platform's integer notation: any text is a 32-bit value or not an integer, and a value
// written back in decimal reads as the same value.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/base/exceptions.h"
#include "platform/base/int_notation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzz_input::Text(data, size);
  std::optional<int32_t> value = platform::TryStrToInt(text);
  fuzz_input::Require(platform::StrToIntDef(text, 7) == value.value_or(7), "StrToIntDef agrees");
  try {
    int32_t strict = platform::StrToInt(text);
    fuzz_input::Require(value && *value == strict, "StrToInt agrees");
  } catch (const platform::EConvertError&) {
    fuzz_input::Require(!value, "StrToInt fails only for what is not an integer");
  }
  if (value) {
    std::optional<int32_t> again = platform::TryStrToInt(std::to_string(*value));
    fuzz_input::Require(again && *again == *value, "decimal round trip");
  }
  return 0;
}

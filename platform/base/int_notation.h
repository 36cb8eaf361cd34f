// The platform's integer notation: blanks before the number, an optional sign, then decimal
// digits, or hexadecimal digits after "$" or "0x". Anything else is not an integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The value of a 32-bit signed integer in the platform's notation, or nothing.
std::optional<int32_t> TryStrToInt(std::string_view s);
// As TryStrToInt; fails with EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view s);
// As TryStrToInt, with a default for text that is not an integer.
int32_t StrToIntDef(std::string_view s, int32_t defaultValue);

}  // namespace platform

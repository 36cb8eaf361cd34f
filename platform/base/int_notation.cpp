/*
 * Parses the platform's integer notation by hand: skip spaces, read a sign, pick base 16 for "$"
 * or "0x", then fold the digits into 64 bits. StrToInt and StrToIntDef only choose between
 * throwing and a default when TryStrToInt yields nothing. A tab, or any character after the
 * digits, fails the digit loop.
 */
#include "platform/base/int_notation.h"

#include <string>

#include "platform/base/exceptions.h"

namespace platform {

static int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int32_t> TryStrToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, or a sign or prefix with no digits after it, is not an integer.
  if (i >= s.size()) return std::nullopt;
  // Hexadecimal values may fill all 32 bits ($FFFFFFFF is -1); decimal ones must fit.
  uint64_t value = 0;
  for (; i < s.size(); ++i) {
    int d = DigitValue(s[i]);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checking after each digit keeps the 64-bit value from overflowing; leading zeros still pass,
    // since only the value counts.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 10) {
    // Decimal allows one more on the negative side: "-2147483648" is accepted, "2147483648" is
    // not.
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return std::nullopt;
    int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return static_cast<int32_t>(v);
  }
  uint32_t bits = static_cast<uint32_t>(value);
  // Hexadecimal negation wraps in 32 bits: "-$1" gives -1 and "-$FFFFFFFF" gives 1.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

int32_t StrToInt(std::string_view s) {
  if (auto v = TryStrToInt(s)) return *v;
  ThrowInvalidInteger(std::string(s));
}

int32_t StrToIntDef(std::string_view s, int32_t defaultValue) {
  auto v = TryStrToInt(s);
  return v ? *v : defaultValue;
}

}  // namespace platform

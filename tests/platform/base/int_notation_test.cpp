/*
 * Checks how the platform's integer parsing reads text. It accepts decimal with an optional sign
 * and leading spaces, and hexadecimal after "$" or "0x". TryStrToInt gives no value on failure,
 * StrToInt throws EConvertError, and StrToIntDef returns the given default.
 */
#include "platform/base/int_notation.h"

#include <gtest/gtest.h>

#include "platform/base/exceptions.h"

namespace {

TEST(IntNotation, ReadsThePlatformsForms) {
  // A hex value fills 32 bits, so "$FFFFFFFF" is -1, yet nine hex digits or decimal 2147483648 are
  // out of range. Trailing blanks, a tab and a blank after the sign are refused.
  struct Row { const char* text; std::optional<int32_t> value; } rows[] = {
      {"0", 0},           {"42", 42},          {"  42", 42},        {"-7", -7},
      {"+7", 7},          {"$1F", 31},         {"0x1f", 31},        {"0X10", 16},
      {"-$10", -16},      {"$FFFFFFFF", -1},   {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},              {"2147483648", std::nullopt},
      {"", std::nullopt}, {"   ", std::nullopt}, {"42 ", std::nullopt}, {"twelve", std::nullopt},
      {"$", std::nullopt}, {"0x", std::nullopt}, {"1e3", std::nullopt}, {"\t5", std::nullopt},
      {"- 5", std::nullopt}, {"$100000000", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(platform::TryStrToInt(r.text), r.value) << r.text;
}

TEST(IntNotation, StrToIntFailsWithTheConversionError) {
  try {
    platform::StrToInt(" twelve");
    FAIL();
  } catch (const platform::EConvertError& e) {
    EXPECT_STREQ(e.ClassName(), "EConvertError");
    // The message quotes the text as given, its leading blank included.
    EXPECT_EQ(e.Message(), "' twelve' is not a valid integer value");
  }
  EXPECT_EQ(platform::StrToIntDef("abc", 8080), 8080);
}

}  // namespace

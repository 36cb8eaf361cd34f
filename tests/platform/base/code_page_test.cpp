#include "platform/base/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, ConvertsChineseTextBothWays) {
  EXPECT_EQ(platform::AnsiFromUtf8("細明體"), "\xB2\xD3\xA9\xFA\xC5\xE9");
  EXPECT_EQ(platform::AnsiFromUtf8("回首頁"), "\xA6\x5E\xAD\xBA\xAD\xB6");
  EXPECT_EQ(platform::Utf8FromAnsi("\xA6\x5E\xAD\xBA\xAD\xB6"), "回首頁");
  EXPECT_EQ(platform::AnsiFromUtf8("plain"), "plain");
}

TEST(CodePage, UnmappableTextIsReplaced) {
  EXPECT_EQ(platform::AnsiFromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b") << "emoji has no Big5 byte";
  EXPECT_EQ(platform::AnsiFromUtf8("a\xFF" "b"), "a?b") << "not UTF-8";
  EXPECT_EQ(platform::Utf8FromAnsi("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(platform::Utf8FromAnsi(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace

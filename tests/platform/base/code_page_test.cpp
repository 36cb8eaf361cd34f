#include "platform/base/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

TEST(CodePage, IsUtf8AcceptsOnlyWellFormedSequences) {
  const std::pair<std::string, bool> rows[] = {
      {"", true},
      {"plain", true},
      {std::string("a\0b", 3), true},
      {"報告 2024.txt", true},
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xEF\xBF\xBD", true},       // U+FFFD
      {"\xC2\x80", true},           // U+0080
      {"\xC0\xAF", false},          // overlong "/"
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong "/"
      {"\xF0\x80\x80\xAF", false},  // overlong "/"
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xED\xBF\xBF", false},      // surrogate U+DFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE5\xA0", false},  // cut short
      {"\x80", false},      // a lone second byte
      {"\xFF", false},
      {"\xB3\xF8\xA7\x69 2024.txt", false},  // "報告 2024.txt" in code page 950
      {"\xA5\x5C\xBD\xD2.txt", false},       // "功課.txt" in code page 950
  };
  for (const auto& [text, utf8] : rows) EXPECT_EQ(platform::IsUtf8(text), utf8) << text;
}

TEST(CodePage, TextOfUnknownEncodingBecomesUtf8) {
  const std::pair<std::string, std::string> rows[] = {
      // Valid UTF-8 stands as it is, a "\" and a NUL included.
      {"", ""},
      {"plain.txt", "plain.txt"},
      {"報告 2024.txt", "報告 2024.txt"},
      {"D:\\文件\\報告.txt", "D:\\文件\\報告.txt"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xC2\x80", "\xC2\x80"},
      // Anything else is code page 950, second bytes 0x5C ("\") and letters included.
      {"\xB3\xF8\xA7\x69 2024.txt", "報告 2024.txt"},
      {"\xA5\x5C\xBD\xD2.txt", "功課.txt"},
      {"C:\\\xB8\xEA\xAE\xC6\\\xB3\x5C\xA5\x69.txt", "C:\\資料\\許可.txt"},
      {std::string("\xA5\x5C\0", 3), std::string("功\0", 4)},
      // Bytes that are no character: 0x80 and 0xFF begin none.
      {"\x80\xFF.txt", "__.txt"},
      {"\xFF\\x", "_\\x"},
      // A lead byte at the end, or before a byte that is no second byte, stands alone.
      {"ab\xA5", "ab_"},
      {"\xA5\x30.txt", "_0.txt"},
      {"\xA5/x", "_/x"},
      {"\xA5\xFF", "__"},
      {std::string("\xA5\0", 2), std::string("_\0", 2)},
      // A pair the code page does not map is one unit: its second byte is no "\".
      {"\xFA\x5Cx.txt", "__x.txt"},
      {"\x8E\x5Cx", "__x"},
      {"\xA5\x7F", "__"},
      // Not UTF-8, so read in the code page: an overlong "/" is a Chinese character, the
      // bytes of a surrogate an unmapped pair and 0x80.
      {"\xC0\xAF", "嶸"},
      {"\xED\xA0\x80", "___"},
      {"a\xC0\xAFz\xFF", "a嶸z_"},
  };
  for (const auto& [text, utf8] : rows)
    EXPECT_EQ(platform::Utf8FromUtf8OrAnsi(text, "_"), utf8) << text;
}

TEST(CodePage, EveryUndecodableByteGetsTheReplacement) {
  EXPECT_EQ(platform::Utf8FromUtf8OrAnsi("\x80\xA5", "\xEF\xBF\xBD"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(platform::Utf8FromUtf8OrAnsi("\xFA\x40", ""), "");
}

TEST(CodePage, EveryPairOfBytesBecomesUtf8) {
  // Whatever the bytes, the text becomes valid UTF-8, and a "/" after them, which is no
  // second byte, stays a "/".
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text = {static_cast<char>(first), static_cast<char>(second), '/'};
      const std::string utf8 = platform::Utf8FromUtf8OrAnsi(text, "_");
      ASSERT_TRUE(platform::IsUtf8(utf8)) << first << " " << second;
      ASSERT_TRUE(utf8.ends_with('/')) << first << " " << second;
    }
  }
}

TEST(CodePage, ALongTextIsDecodedWhole) {
  // Undecodable bytes and characters interleaved over the whole length: each is decoded
  // once, the conversion going on after every bad byte.
  std::string ansi;
  std::string utf8;
  for (int i = 0; i < 20000; ++i) {
    ansi += "\xFF\xA5\x5C\x80z";
    utf8 += "_功_z";
  }
  EXPECT_TRUE(platform::Utf8FromUtf8OrAnsi(ansi, "_") == utf8);
}

}  // namespace

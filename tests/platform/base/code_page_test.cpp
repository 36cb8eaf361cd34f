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
  EXPECT_EQ(platform::AnsiFromUtf8("a\xF0\x9F\x98\x80"
                                   "b"),
            "a?b")
      << "emoji has no Big5 byte";
  EXPECT_EQ(platform::AnsiFromUtf8("a\xFF"
                                   "b"),
            "a?b")
      << "not UTF-8";
  EXPECT_EQ(platform::Utf8FromAnsi("a\xFF"
                                   "b"),
            "a\xEF\xBF\xBD"
            "b");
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
      // Anything else is Big5 as browsers write it, second bytes 0x5C ("\") and letters
      // included.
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
      // A pair that has no character is one unit: its second byte is no "\".
      {"\x81\x5Cx.txt", "__x.txt"},
      {"\x86\x5Cx", "__x"},
      {"\xA5\x7F", "__"},
      // Pairs of the Hong Kong rows, which code page 950 lacks, are characters.
      {"\xFA\x5Cx.txt", "\xF0\xA3\x98\x80x.txt"},  // U+23600
      {"\x8E\x5Cx", "笋x"},
      // Not UTF-8, so read in the code page: an overlong "/" is a Chinese character, the
      // bytes of a surrogate an unmapped pair and 0x80.
      {"\xC0\xAF", "嶸"},
      {"\xED\xA0\x80", "___"},
      {"a\xC0\xAFz\xFF", "a嶸z_"},
  };
  for (const auto& [text, utf8] : rows)
    EXPECT_EQ(platform::Utf8FromUtf8OrBig5(text, "_"), utf8) << text;
}

TEST(CodePage, EveryUndecodableByteGetsTheReplacement) {
  EXPECT_EQ(platform::Utf8FromUtf8OrBig5("\x80\xA5", "\xEF\xBF\xBD"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(platform::Utf8FromUtf8OrBig5("\x81\x40", ""), "");
}

TEST(CodePage, NamesAreReadAsBrowsersWriteBig5) {
  // The bytes Chromium sends for these names from a Big5 page.
  const std::pair<std::string, std::string> rows[] = {
      {"\xFA\xC0\xC2\xD7", "滙豐"},
      {"\xFA\xC0\xC2\xD7\xA4\xEB\xB5\xB2\xB3\xE6.pdf", "滙豐月結單.pdf"},
      {"\xA7\xF5\xB9\xC5\xFB\xDF", "李嘉峯"},
      {"\xC7\x59\xC7\x70\xC6\xF2\xC7\x51", "ひらがな"},
      {"\xC7\xA7\xC7\xBB\xC7\xA7\xC7\xC6.txt", "カタカナ.txt"},
      {"\xC8\x41\xC8\x64\xC8\x67\xC8\x60\xC8\x57\xC8\x55", "Москва"},
      {"\xA6\xF5\xC6\xE0\xA4\xEC\xC6\xFB\xC7\x7A", "佐々木さん"},
      {"S\xC8\xFBren", "Søren"},
      // Where code page 950 has a character, browsers read its character.
      {"\xA1\x45\xA2\x44", "‧￥"},
      // Except at F9 FE, which browsers read as HKSCS does.
      {"\xF9\xFE", "￭"},
      // Four pairs are a letter and a combining mark.
      {"\x88\x62\x88\xA5", "\xC3\x8A\xCC\x84\xC3\xAA\xCC\x8C"},
      // Pairs that browsers write and no glibc converter reads: the control pictures of
      // row A3 and a few characters of rows C6 to FE.
      {"\xA3\xC0\xA3\xDF\xA3\xE0", "␀␟␡"},
      {"\xC6\xCF\xFB\x48\xFE\x52", "廴嘅猪"},
      // Pairs that code page 950 reads as private-use characters and neither reads else.
      {"\x81\x40x", "__x"},
  };
  for (const auto& [bytes, utf8] : rows) {
    EXPECT_EQ(platform::Utf8FromUtf8OrBig5(bytes, "_"), utf8) << bytes;
    EXPECT_EQ(platform::Utf8FromBig5(bytes, "_"), utf8) << bytes;
  }
}

TEST(CodePage, Big5GivesNoControlAndNoPrivateUseCharacter) {
  // C1 controls are C2 80 to C2 9F in UTF-8, the private-use characters U+E000 to U+F8FF
  // EE 80 80 to EF A3 BF.
  auto bad = [](const std::string& utf8) {
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if ((b == 0xC2 && next >= 0x80 && next <= 0x9F) || b == 0xEE || (b == 0xEF && next <= 0xA3))
        return true;
    }
    return false;
  };
  int characters = 0;
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int second = 0; second < 256; ++second) {
      const std::string bytes = {static_cast<char>(lead), static_cast<char>(second)};
      const std::string utf8 = platform::Utf8FromBig5(bytes, "_");
      ASSERT_FALSE(bad(utf8)) << lead << " " << second;
      if (utf8.find('_') == std::string::npos) ++characters;
    }
  }
  // The table is whole: glibc 2.36 reads 18,471 pairs.
  EXPECT_GT(characters, 18000);
  EXPECT_EQ(platform::Utf8FromBig5("\x80\xFF", "\xEF\xBF\xBD"), "\uFFFD\uFFFD");
}

TEST(CodePage, EveryPairOfBytesBecomesUtf8) {
  // Whatever the bytes, the text becomes valid UTF-8, and a "/" after them, which is no
  // second byte, stays a "/".
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text = {static_cast<char>(first), static_cast<char>(second), '/'};
      const std::string utf8 = platform::Utf8FromUtf8OrBig5(text, "_");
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
  EXPECT_TRUE(platform::Utf8FromUtf8OrBig5(ansi, "_") == utf8);
}

}  // namespace

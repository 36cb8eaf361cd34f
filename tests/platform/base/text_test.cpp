/*
 * Tests the text helpers: trimming and blank checks, ASCII-only case changes and comparisons, the
 * 1-based Pos and Copy with their clamping, digit grouping, and the two path splitters. The
 * splitters differ only in their separators: request names split at backslash and colon,
 * file-system paths split at slash.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, TrimRemovesEveryCodeUpTo32) {
  // The length 11 counts every byte of the literal. Each byte from 1 to 32 is stripped from both
  // ends, including tab, CR, LF and 0x1F, while the inner space stays.
  EXPECT_EQ(text::Trim(std::string("\x01 \t a b \r\n\x1F", 11)), "a b");
  EXPECT_EQ(text::Trim("   "), "");
  // The length 3 is needed because the string starts with \0, which would otherwise end the
  // literal at once.
  EXPECT_TRUE(text::IsBlank(std::string("\0 \x20", 3)));
  EXPECT_FALSE(text::IsBlank(" x "));
  // Bytes above 127 are not blanks.
  EXPECT_EQ(text::Trim("\xA0x\xA0"), "\xA0x\xA0");
}

TEST(Text, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(text::UpperCase("cmd.exe \xE9\xB5"), "CMD.EXE \xE9\xB5");
  EXPECT_EQ(text::LowerCase("AbC"), "abc");
  EXPECT_TRUE(text::SameText("Remote_Addr", "REMOTE_ADDR"));
  EXPECT_LT(text::CompareText("apple", "Banana"), 0);
}

TEST(Text, PosAndCopyClamp) {
  EXPECT_EQ(text::Pos("b", "abc"), 2u);
  // Pos gives a 1-based position, so 0 means not found, and an empty needle also gives 0.
  EXPECT_EQ(text::Pos("", "abc"), 0u);
  EXPECT_EQ(text::Pos("x", "abc"), 0u);
  // Copy takes a 1-based start and a count. Start 3 with count 2 on "abcdef" gives "cd". A count
  // of 100 is clamped to the two bytes left, start 7 is past the end and gives "", and start 0
  // acts as 1.
  EXPECT_EQ(text::Copy("abcdef", 3, 2), "cd");
  EXPECT_EQ(text::Copy("abcdef", 5, 100), "ef");
  EXPECT_EQ(text::Copy("abcdef", 7, 1), "");
  EXPECT_EQ(text::Copy("abcdef", 0, 2), "ab");
}

TEST(Text, FormatThousandsGroupsByThree) {
  struct Row { long long value; const char* expected; } rows[] = {
      {0, "0"}, {12, "12"}, {999, "999"}, {1234, "1,234"}, {1234567, "1,234,567"}, {-1000, "-1,000"}};
  for (const auto& row : rows) EXPECT_EQ(text::FormatThousands(row.value), row.expected);
}

// The extension is taken from the last dot after the last separator. "a.b\c" has its dot in the
// folder, so it has no extension. A slash is no separator here, so "x.dll/a/b" keeps ".dll/a/b".
TEST(Text, RequestNamesSplitOnlyAtBackslashAndColon) {
  struct Row { const char* name; const char* folder; const char* file; const char* ext; } rows[] = {
      {"x.dll/a/b", "", "x.dll/a/b", ".dll/a/b"},
      {"C:\\site\\app.dll", "C:\\site\\", "app.dll", ".dll"},
      {"a.b\\c", "a.b\\", "c", ""},
      {"dir.x:name", "dir.x:", "name", ""},
      {"noext", "", "noext", ""},
      {"page.htm", "", "page.htm", ".htm"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(text::request_name::ExtractFilePath(r.name), r.folder) << r.name;
    EXPECT_EQ(text::request_name::ExtractFileName(r.name), r.file) << r.name;
    EXPECT_EQ(text::request_name::ExtractFileExt(r.name), r.ext) << r.name;
  }
}

TEST(Text, FileSystemPathsSplitAtSlash) {
  EXPECT_EQ(text::fs_path::ExtractFilePath("/srv/site/app.dll"), "/srv/site/");
  EXPECT_EQ(text::fs_path::ExtractFileName("/srv/site/app.dll"), "app.dll");
  EXPECT_EQ(text::fs_path::ExtractFileExt("/srv/site.d/app"), "");
  // The extension keeps its letter case.
  EXPECT_EQ(text::fs_path::ExtractFileExt("/srv/site/app.DLL"), ".DLL");
  EXPECT_EQ(text::fs_path::ExtractFilePath("app.dll"), "");
}

}  // namespace

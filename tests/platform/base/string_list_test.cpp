/*
 * Tests StringList and its line helpers. SplitLines and LineCursor split at CR, LF or CRLF and
 * stop at a NUL, and Text ends every line with CRLF. Further tests cover case-insensitive
 * name=value lookup, a sorted order that keeps duplicates, and index errors. The fixture gives
 * each file test its own temporary folder for save and load, including the platform's error
 * messages.
 */
#include "platform/base/string_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/exceptions.h"

namespace {

using platform::StringList;

TEST(StringList, SplitsAtEveryLineEnd) {
  // "\n\r" counts as two line ends with an empty line between them, while "\r\n" is one. A final
  // line end adds no empty line, and everything from a NUL onward is dropped.
  struct Row { std::string text; std::vector<std::string> lines; } rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {std::string("\0a", 2), {}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(platform::SplitLines(r.text), r.lines) << r.text;
    platform::LineCursor cursor(r.text);
    std::vector<std::string> oneByOne;
    while (std::optional<std::string_view> line = cursor.Next()) oneByOne.emplace_back(*line);
    EXPECT_EQ(oneByOne, r.lines) << r.text;
    // An exhausted cursor keeps returning no value.
    EXPECT_FALSE(cursor.Next()) << r.text;
  }
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
  StringList list{"a", "", "b "};
  EXPECT_EQ(list.Text(), "a\r\n\r\nb \r\n");
  EXPECT_EQ(StringList().Text(), "");
}

TEST(StringList, NameValueLookupIgnoresCase) {
  // Value takes the first name that matches regardless of case, so it gives "81", not "82". The
  // value is everything after the first "=", and a line with no "=" yields "".
  StringList list{"HttpPort=81", "httpport=82", "Key=a=b", "NoEquals"};
  EXPECT_EQ(list.Value("HTTPPORT"), "81");
  EXPECT_EQ(list.Value("key"), "a=b");
  EXPECT_EQ(list.Value("NoEquals"), "");
  EXPECT_EQ(list.Value("missing"), "");
  EXPECT_EQ(list.IndexOfName("KEY"), 2);
}

TEST(StringList, SortedListKeepsCaseInsensitiveOrderWithDuplicates) {
  StringList list(StringList::Order::kSorted);
  for (const char* s : {"ROOT.EXE", "cmd.exe", "CMD.EXE", "DEFAULT.IDA", "b"}) list.Add(s);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"b", "cmd.exe", "CMD.EXE", "DEFAULT.IDA",
                                                    "ROOT.EXE"}));
  // Names differing only in case stay in the order they were added. IndexOf matches the exact case
  // at 2, while IndexOfText ignores case and finds the first match at 1.
  EXPECT_EQ(list.IndexOf("CMD.EXE"), 2);
  EXPECT_EQ(list.IndexOfText("cmd.EXE"), 1);
}

TEST(StringList, IndexErrorsUseThePlatformMessage) {
  StringList list{"a"};
  try {
    list.Get(3);
    FAIL();
  } catch (const platform::EListError& e) {
    // The bad index appears in parentheses, and the next line shows that a negative index is
    // refused as well.
    EXPECT_EQ(e.Message(), "List index out of bounds (3)");
  }
  EXPECT_THROW(list.Delete(-1), platform::EListError);
}

class StringListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests out of each other's
    // folders, and TearDown removes the folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("zeviq-sl-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(StringListFileTest, SaveAndLoadRoundTripWithoutLeftovers) {
  std::string file = (dir_ / "HakerLis.txt").string();
  StringList list{"127.0.0.2", "10.0.0.1"};
  list.SaveToFile(file);
  EXPECT_EQ(platform::ReadFileBytes(file), "127.0.0.2\r\n10.0.0.1\r\n");
  // Saving must leave no "file.tmp" beside the target.
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  StringList loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.Lines(), list.Lines());
}

TEST_F(StringListFileTest, ErrorsNameTheFileAndTheReason) {
  std::string missing = (dir_ / "missing.txt").string();
  try {
    StringList().LoadFromFile(missing);
    FAIL();
  } catch (const platform::EFOpenError& e) {
    // The message quotes the path, then adds a period and the system's reason text.
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  std::string unwritable = (dir_ / "no-such-folder" / "x.txt").string();
  try {
    StringList{"a"}.SaveToFile(unwritable);
    FAIL();
  } catch (const platform::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + unwritable + "\". No such file or directory");
  }
}

}  // namespace

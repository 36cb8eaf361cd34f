// The widget-free rules of the main window's commands, as tables of inputs.
#include "http_server/console/console_commands.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include "console_test_support.h"
#include "http_server/console/console_click_watcher.h"
#include "http_server/console/console_upper_case_validator.h"

namespace {

using Rows = std::vector<std::string>;

// Only a port text of exactly "80" is dropped from the address. Any other text, blanks included,
// follows the colon verbatim, and only the file name after the last slash of the main page is
// used.
TEST(ConsoleCommands, TheServerAddressOpensThePortAndTheMainPagesFileName) {
  struct Case {
    const char* description;
    std::string port, mainPage, address;
  } cases[] = {
      {"a usual port", "8080", "/srv/web/index.htm", "Http://127.0.0.1:8080/index.htm"},
      {"port 80 is left out", "80", "/srv/web/app.dll", "Http://127.0.0.1/app.dll"},
      {"a blank port keeps its colon and blanks", "  ", "/srv/web/a.htm",
       "Http://127.0.0.1:  /a.htm"},
      {"\" 80\" is not exactly 80", " 80", "a.htm", "Http://127.0.0.1: 80/a.htm"},
      {"a file name alone", "81", "index.htm", "Http://127.0.0.1:81/index.htm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(console::MainPageAddress(c.port, c.mainPage), c.address) << c.description;
}

// These rows have uneven padding and a trailing note, so the substring refusals are checked
// against untidy rows, not only neat ones.
TEST(ConsoleCommands, NewSupportTypeRowsAndTheirSilentRefusals) {
  const Rows builtIn = {".HTM  - text/html  ", ".HTML - text/html", ".JPG  - image/jpeg",
                        ".TEXT - text/plain, also .LOG"};
  struct Case {
    const char* description;
    std::string ext, desc;
    // nullopt stands for a refusal that shows no message; a string is the row that would be added.
    std::optional<std::string> row;
  } cases[] = {
      {"no dot: one is put in front, upper case", "txt", "text/plain", ".TXT - text/plain"},
      {"trimmed extension, untrimmed description", "  .svg ", " image/svg ", ".SVG -  image/svg "},
      {"a part of an existing row is refused", ".HT", "text/x", std::nullopt},
      {"upper-casing finds an existing type", ".htm", "text/html", std::nullopt},
      {"a substring anywhere in a row", "log", "x", std::nullopt},
      {"a substring at a row's start", ".JP", "x", std::nullopt},
      {"blank extension", "  ", "text/plain", std::nullopt},
      {"blank description", ".TXT", " \t", std::nullopt},
      {"a to z only change case", ".\xA4\xA4z", "t", ".\xA4\xA4Z - t"},
  };
  // The extension is trimmed, upper-cased and given a dot, then refused if it appears anywhere in
  // any row. So ".HT" hits the .HTM row, and "log" becomes "LOG" and hits the note of the .TEXT
  // row.
  for (const Case& c : cases)
    EXPECT_EQ(console::NewSupportTypeRow(c.ext, c.desc, builtIn), c.row) << c.description;
}

// A file name, unlike a support type, is refused only when it equals an existing name after
// trimming, so a prefix such as CMD.EX is accepted.
TEST(ConsoleCommands, NewHakerFileNamesAreExactAndTrimmed) {
  const Rows names = {"CMD.EXE", "DEFAULT.IDA", "ROOT.EXE"};
  EXPECT_EQ(console::NewHakerFileName(" SHELL.PHP ", names), "SHELL.PHP");
  EXPECT_EQ(console::NewHakerFileName("CMD.EXE", names), std::nullopt);
  EXPECT_EQ(console::NewHakerFileName("CMD.EX", names), "CMD.EX") << "an exact test";
  EXPECT_EQ(console::NewHakerFileName("   ", names), std::nullopt);
}

// Indices 0, 8 and 12 check the first, a middle and the last of the 13 preset pairs.
TEST(ConsoleCommands, PresetsPairExtensionsWithDescriptions) {
  const auto& presets = console::FileTypePresets();
  ASSERT_EQ(presets.size(), 13u);
  EXPECT_STREQ(presets[0].ext, ".HTM");
  EXPECT_STREQ(presets[8].ext, ".BPL");
  EXPECT_STREQ(presets[8].desc, "library/bpl");
  EXPECT_STREQ(presets[12].desc, "text/inf");
}

TEST(ConsoleCommands, Questions) {
  EXPECT_EQ(console::DeleteRemoteHostQuestion("10.0.0.1"), "Delete This RemoteHost (10.0.0.1)?");
  EXPECT_EQ(console::DeleteItemQuestion(".PDF - PDFFile"), "Delete This Item (.PDF - PDFFile)?");
}

// The watcher is a child of the label and is freed with it. A double click must report one click
// and then the double, never two clicks.
TEST(ConsoleClickWatcher, ADoubleClickComesAfterExactlyOneClick) {
  QLabel label(QStringLiteral("127.0.0.1"));
  label.resize(100, 20);
  auto* watcher = new TClickWatcher(&label);
  std::string events;
  watcher->OnClick = [&] { events += "click "; };
  watcher->OnDblClick = [&] { events += "double "; };
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(events, "click ");
  events.clear();
  // A double click as Qt delivers it: press, release, press, double click, release.
  console_test::DoubleClick(&label, QPoint(5, 5));
  EXPECT_EQ(events, "click double ");
}

// keyClicks shows that typed letters are upper-cased. insert shows that inserted text goes through
// the same validator and that a letter outside a to z is left as it is.
TEST(ConsoleUpperCaseValidator, TypedLettersAToZBecomeUpperCase) {
  QLineEdit edit;
  edit.setValidator(new TUpperCaseValidator(&edit));
  QTest::keyClicks(&edit, QStringLiteral("cmd.exe"));
  EXPECT_EQ(edit.text(), QStringLiteral("CMD.EXE"));
  edit.clear();
  edit.insert(QStringLiteral("ä-b"));
  EXPECT_EQ(edit.text(), QStringLiteral("ä-B")) << "only a to z change";
}

}  // namespace

// The console's byte texts: decoded from the ANSI code page for showing (a client's bytes as
// UTF-8 when they are valid UTF-8, else as browsers write Big5), typed texts taken back into it,
// file names as UTF-8, and list rows that keep their bytes through the widget.
#include <gtest/gtest.h>

#include <QListWidgetItem>
#include <QTreeWidgetItem>

#include "http_server/console/console_byte_text.h"

namespace {

using console::ShowBytes;
using console::TypedBytes;

TEST(ConsoleByteText, ShowsBig5RequestsAsChineseAndUndecodableBytesAsReplacement) {
  struct Case {
    const char* description;
    std::string ansi;
    QString shown;
  } cases[] = {
      {"plain ASCII", "GET /index.htm", QStringLiteral("GET /index.htm")},
      {"Big5 for the two characters of 'Chinese'", "\xA4\xA4\xA4\xE5", QStringLiteral("中文")},
      {"Big5 path inside a request", "/\xBA\xF4\xAD\xB6.htm", QStringLiteral("/網頁.htm")},
      {"a lead byte without its trail byte", "\xA4 x", QStringLiteral("\uFFFD x")},
      {"a byte that no character uses",
       "a\xFF"
       "b",
       QStringLiteral("a\uFFFD"
                      "b")},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowBytes(c.ansi), c.shown) << c.description;
}

TEST(ConsoleByteText, ShowsClientBytesAsUtf8OrAsBrowsersWriteBig5) {
  struct Case {
    const char* description;
    std::string bytes;
    QString shown;
  } cases[] = {
      {"plain ASCII", "GET /index.htm", QStringLiteral("GET /index.htm")},
      {"Big5 as code page 950 has it", "/\xBA\xF4\xAD\xB6.htm", QStringLiteral("/網頁.htm")},
      {"Hong Kong characters", "\xFA\xC0\xC2\xD7", QStringLiteral("滙豐")},
      {"kana and Cyrillic", "\xC7\x59\xC8\x41", QStringLiteral("ひМ")},
      {"a pair without a character, each of its bytes", "\x81\x5Cx",
       QStringLiteral("\uFFFD\uFFFDx")},
      {"a byte that no character uses", "a\xFFz", QStringLiteral("a\uFFFDz")},
      // Valid UTF-8, as curl, scripts and UTF-8 pages send it, is shown as it is.
      {"a UTF-8 path", "/\xE7\xB6\xB2\xE9\xA0\x81.htm", QStringLiteral("/網頁.htm")},
      {"a UTF-8 name with kana", "\xE3\x81\xB2\xE3\x82\xAB.txt", QStringLiteral("ひカ.txt")},
      // Not UTF-8 as a whole (a UTF-8 character, then a Big5 one): all of it is read as Big5.
      {"a mixed byte string", "\xE7\xB6\xB2\xAD\xB6.htm", QStringLiteral("蝬痍\uFFFD.htm")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(console::ShowClientBytes(c.bytes), c.shown) << c.description;
  EXPECT_EQ(console::ShowClientLines("a\r\n\xE6\xBB\x99\rb"), QStringLiteral("a\n滙\nb"));
  EXPECT_EQ(console::ShowClientLines("a\r\n\xFA\xC0\rb"), QStringLiteral("a\n滙\nb"));
}

TEST(ConsoleByteText, TypedTextsBecomeAnsiBytesAndMissingCharactersQuestionMarks) {
  EXPECT_EQ(TypedBytes(QStringLiteral("CMD.EXE")), "CMD.EXE");
  EXPECT_EQ(TypedBytes(QStringLiteral("中文")), "\xA4\xA4\xA4\xE5");
  EXPECT_EQ(TypedBytes(QStringLiteral("a\U0001F600b")), "a?b");
  // A round trip of a Big5 text through the display gives the same bytes.
  EXPECT_EQ(TypedBytes(ShowBytes("\xBA\xF4\xAD\xB6")), "\xBA\xF4\xAD\xB6");
}

TEST(ConsoleByteText, FileNamesStayUtf8) {
  QString name = QStringLiteral("/srv/網頁/app.dll");
  EXPECT_EQ(console::FileNameBytes(name), "/srv/\xE7\xB6\xB2\xE9\xA0\x81/app.dll");
  EXPECT_EQ(console::ShowFileName(console::FileNameBytes(name)), name);
}

TEST(ConsoleByteText, MemoLinesBreakAtCrLfCrAndLf) {
  EXPECT_EQ(console::ShowLines("Host: a\r\nAccept: */*\rX: 1\nY"),
            QStringLiteral("Host: a\nAccept: */*\nX: 1\nY"));
}

TEST(ConsoleByteText, ItemsKeepBytesThatDoNotDecode) {
  const std::string bytes = "10.0.0.1\xFF\xA4";
  QListWidgetItem row;
  console::SetItemBytes(&row, bytes);
  EXPECT_EQ(console::ItemBytes(&row), bytes);
  EXPECT_EQ(row.text(), QStringLiteral("10.0.0.1\uFFFD\uFFFD"));

  QTreeWidgetItem cell;
  console::SetCellBytes(&cell, 3, bytes);
  EXPECT_EQ(console::CellBytes(&cell, 3), bytes);
  // A cell filled as text alone reads back as typed text.
  cell.setText(4, QStringLiteral("中"));
  EXPECT_EQ(console::CellBytes(&cell, 4), "\xA4\xA4");
}

}  // namespace

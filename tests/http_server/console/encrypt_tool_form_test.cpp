// The encrypt tool: empty boxes at every showing, and the start button enciphering the command
// string under the key (the component's default key when the key box is empty). The seed is
// random, so the result is checked by deciphering it.
#include "http_server/console/encrypt_tool_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "console_test_support.h"
#include "http_server/console/console_byte_text.h"
#include "platform/base/str_cipher.h"

namespace {

// The enciphered result is compared by deciphering it, because a random seed makes it differ on
// each run. The result box's text goes back to bytes through console::TypedBytes and is deciphered
// under the given key with an empty third argument.
std::string DecipherResult(const TfEncryptTool& tool, const std::string& key) {
  return platform::Decipher(console::TypedBytes(tool.EdResultStr->text()), key, "");
}

// The loop shows the window twice. Each pass fills all three boxes before hiding, so the second
// pass proves that showing empties what the first pass left.
TEST(EncryptToolForm, EveryShowingStartsWithThreeEmptyBoxes) {
  TfEncryptTool tool;
  EXPECT_EQ(tool.windowTitle(), QStringLiteral("Web Command Encrypt Tool"));
  for (int showing = 0; showing < 2; ++showing) {
    tool.show();
    EXPECT_TRUE(tool.EdCmdStr->text().isEmpty());
    EXPECT_TRUE(tool.EdEncryptKeyStr->text().isEmpty());
    EXPECT_TRUE(tool.EdResultStr->text().isEmpty());
    tool.EdCmdStr->setText(QStringLiteral("cmd"));
    tool.EdEncryptKeyStr->setText(QStringLiteral("key"));
    tool.EdResultStr->setText(QStringLiteral("result"));
    tool.hide();
  }
}

TEST(EncryptToolForm, StartEnciphersTheCommandUnderTheKey) {
  // decipherKey differs from key only where the key box is empty, and plain holds the bytes that
  // deciphering must give back.
  struct Case {
    const char* description;
    QString command;
    QString key;
    std::string decipherKey;
    std::string plain;
  } cases[] = {
      {"a given key", QStringLiteral("EVENT_OnBtnClick=Main@Go"), QStringLiteral("KW"), "KW",
       "EVENT_OnBtnClick=Main@Go"},
      {"an empty key uses the default key", QStringLiteral(" /a/b "), QString(), "KopUrd",
       " /a/b "},
      {"Chinese command text is enciphered as Big5 bytes", QStringLiteral("中文"),
       QStringLiteral("k"), "k", "\xA4\xA4\xA4\xE5"},
  };
  TfEncryptTool tool;
  tool.show();
  for (const Case& c : cases) {
    tool.EdCmdStr->setText(c.command);
    tool.EdEncryptKeyStr->setText(c.key);
    tool.BitBtn2->click();
    // The result is expected to be 2 characters plus 2 per plain byte. The 24-byte command under
    // "KW" gives 50 characters, and the 4-byte Big5 case gives 10.
    EXPECT_EQ(tool.EdResultStr->text().size(), 2 + 2 * static_cast<int>(c.plain.size()))
        << c.description;
    EXPECT_EQ(DecipherResult(tool, c.decipherKey), c.plain) << c.description;
    EXPECT_EQ(tool.EdCmdStr->text(), c.command) << "the command box keeps its text";
  }
}

// A blank-only command clears a result left by an earlier start.
TEST(EncryptToolForm, ABlankCommandGivesAnEmptyResult) {
  TfEncryptTool tool;
  tool.show();
  tool.EdResultStr->setText(QStringLiteral("old"));
  tool.EdCmdStr->setText(QStringLiteral("   "));
  tool.BitBtn2Click();
  EXPECT_TRUE(tool.EdResultStr->text().isEmpty());
}

TEST(EncryptToolForm, ShownModallyItClosesWithItsCloseButton) {
  TfEncryptTool tool;
  // The answer is built before exec(), which blocks. It runs inside the modal loop, enciphers,
  // saves a screenshot, then clicks BitBtn1 so that exec() returns.
  console_test::ModalAnswer answer([](QWidget* modal) {
    auto* window = static_cast<TfEncryptTool*>(modal);
    window->EdCmdStr->setText(QStringLiteral("/index.htm"));
    window->BitBtn2->click();
    console_test::SaveScreenshot(window, QStringLiteral("encrypt_tool_window"));
    window->BitBtn1->click();
  });
  tool.exec();
  EXPECT_TRUE(answer.Answered());
  EXPECT_FALSE(tool.isVisible());
  // The key box was left empty, so the result must decipher under the default key.
  EXPECT_EQ(DecipherResult(tool, "KopUrd"), "/index.htm");
}

}  // namespace

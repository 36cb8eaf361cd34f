// The first console window under Qt's offscreen platform: its layout, the start-up it runs,
// the hit log it keeps and "&Clear Log".
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "http_server/console/main_form.h"
#include "platform/base/text.h"
#include "zeviq_test_support.h"

namespace {

// Console steps run at once on the calling thread, and message boxes and opened addresses are
// recorded rather than shown. This lets the form be checked without a display or user.
class SilentBridge : public platform::ConsoleBridge {
 public:
  void RunOnConsoleThread(const std::function<void()>& step) override { step(); }
  platform::MessageAnswer ShowMessage(platform::MessageKind, const std::string& text,
                                      platform::MessageButtons) override {
    messages.push_back(text);
    return platform::MessageAnswer::kOk;
  }
  void OpenAddress(const std::string& address) override { opened.push_back(address); }
  void Quit() override {}
  std::vector<std::string> messages;
  std::vector<std::string> opened;
};

class MainFormTest : public testing::Test {
 protected:
  void SetUp() override {
    // The temp folder becomes the current folder before the form is built, with settings files
    // written there. The port is a free one so the server can bind, and the block list is given
    // out of order.
    ASSERT_TRUE(text::fs_path::SetCurrentDir(temp.Path()));
    zeviq_test::WriteFile(temp.Path() + "/HttpPort.txt",
                          "HttpPort=" + std::to_string(zeviq_test::FreePort()) + "\r\n");
    zeviq_test::WriteFile(temp.Path() + "/HakerLis.txt", "10.0.0.2\r\n10.0.0.1\r\n");
    // The command line holds only the quoted program, so no main page is given.
    form = new TMainForm(bridge, "\"/bin/ZeviqHttpSrvr\"", {});
  }

  zeviq_test::TempFolder temp;
  SilentBridge bridge;
  TMainForm* form = nullptr;  // never destroyed: its server may still run
};

TEST_F(MainFormTest, LaysOutTheWindowAndShowsTheLoadedSettings) {
  EXPECT_EQ(form->windowTitle(), "Varholm(Zeviq HttpServer V1.1)");
  EXPECT_EQ(form->size(), QSize(727, 542));
  ASSERT_EQ(form->PageControl1->count(), 5);
  EXPECT_EQ(form->PageControl1->tabText(0), QString::fromUtf8("存取紀錄"));
  EXPECT_EQ(form->PageControl1->tabText(4), QString::fromUtf8("PHP 相關支援"));
  EXPECT_EQ(form->ListView1->columnCount(), 8);
  EXPECT_EQ(form->ListView1->headerItem()->text(3), QString::fromUtf8("需求資料/動作指令/存取資源"));
  EXPECT_EQ(form->SupportFileList->count(), 19);
  EXPECT_EQ(form->HakerFileList->item(0)->text(), "CMD.EXE");
  EXPECT_EQ(form->HakerList->item(0)->text(), "10.0.0.1");
  EXPECT_EQ(form->NumHits->text(), "0");
  EXPECT_NE(form->ServerAddress->text(), "<Not Set>");
  // The form starts with one row, the start-up row.
  ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
  EXPECT_EQ(form->ListView1->topLevelItem(0)->text(3), "Startup.....!!");
  EXPECT_TRUE(bridge.messages.empty());
  form->show();
  EXPECT_TRUE(bridge.opened.empty());  // no command-line parameter: no browser
}

TEST_F(MainFormTest, KeepsTheNewest120RowsAndClearsTheLog) {
  for (int i = 1; i <= 121; ++i) form->AddHitLog(i, "127.0.0.1", "r" + std::to_string(i), "", "", "", "");
  ASSERT_EQ(form->ListView1->topLevelItemCount(), 120);
  // The start-up row and r1 went first.
  EXPECT_EQ(form->ListView1->topLevelItem(0)->text(3), "r2");
  form->SetHitCount(1233);
  form->IncHits();
  EXPECT_EQ(form->NumHits->text(), "1,234");
  // Clearing empties the rows and shows "0" hits; the next IncHits then shows "1".
  form->ClearLog1Click();
  EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
  EXPECT_EQ(form->NumHits->text(), "0");
  form->IncHits();
  EXPECT_EQ(form->NumHits->text(), "1");
  form->AddErrorLine("bad --> Data Thread");
  EXPECT_EQ(form->ErrorLab->toPlainText(), "bad --> Data Thread");
  form->RefillHakerList({"10.0.0.9", "10.0.0.3"});
  EXPECT_EQ(form->HakerList->item(0)->text(), "10.0.0.3");
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is set before QApplication is built, so the widgets need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The real main window in this process, with its real server on a port the kernel picks,
// in a settings folder of its own: each command's main path, its silent refusals, the files it
// writes byte for byte, its questions answered Yes and No, and what the listener and the
// workers see of its changes.
#include "http_server/console/main_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <atomic>
#include <map>
#include <thread>

#include "console_test_support.h"
#include "http_server/console/about_box.h"
#include "http_server/console/console_byte_text.h"
#include "http_server/console/console_hit_log.h"
#include "http_server/console/console_hit_log_delegate.h"
#include "http_server/console/console_list_box.h"
#include "http_server/console/encrypt_tool_form.h"
#include "http_server/console/hit_detail_form.h"
#include "http_server/console/qt_console_bridge.h"
#include "http_server/core/settings_files.h"
#include "platform/base/str_cipher.h"
#include "platform/base/string_list.h"
#include "platform/base/text.h"
#include "zeviq_test_support.h"

namespace {

using Rows = std::vector<std::string>;
using console_test::ModalAnswer;

// The real bridge, except that addresses are recorded instead of opened and every message
// text is kept.
class RecordingBridge : public TQtConsoleBridge {
 public:
  void OpenAddress(const std::string& address) override { opened.push_back(address); }
  platform::MessageAnswer ShowMessage(platform::MessageKind kind, const std::string& text,
                                      platform::MessageButtons buttons) override {
    messages.push_back(text);
    return TQtConsoleBridge::ShowMessage(kind, text, buttons);
  }
  std::vector<std::string> opened;
  std::vector<std::string> messages;
};

std::string Lines(const Rows& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = folder.Path() + "/";
    startFolder = text::fs_path::GetCurrentDir();
    port = zeviq_test::FreePort();
    portLine = "HttpPort=" + std::to_string(port) + "\r\n";
    zeviq_test::WriteFile(settings + "HttpPort.txt", portLine);
  }

  void TearDown() override {
    // The window stays: workers may still hand updates to it until the process ends.
    if (form != nullptr) {
      form->FormDestroy();
      form->hide();
    }
    text::fs_path::SetCurrentDir(startFolder);
  }

  template <class Form = TMainForm>
  void Start(const std::vector<std::string>& parameters = {}) {
    ASSERT_TRUE(text::fs_path::SetCurrentDir(folder.Path()));
    std::string raw = "\"/opt/zeviq/ZeviqHttpSrvr\"";
    for (const std::string& parameter : parameters) raw += " " + parameter;
    form = new Form(bridge, raw, parameters);
    form->show();
    ASSERT_TRUE(bridge.messages.empty()) << bridge.messages.front();
    ASSERT_EQ(form->Server().BoundPort(), port);
  }

  std::string Settings(const char* name) const { return zeviq_test::ReadFile(settings + name); }
  bool SettingsExist(const char* name) const { return zeviq_test::FileExists(settings + name); }
  http_server::TServerState& State() { return form->Server().State(); }

  // A request from another thread while this one runs the console's event loop, as the
  // server's workers need it to.
  zeviq_test::RawReply Request(const std::string& target, const char* from = "127.0.0.1",
                               const std::string& request = {}) {
    zeviq_test::RawReply reply;
    std::atomic<bool> done{false};
    std::thread client([&] {
      zeviq_test::RawClientOptions options;
      options.sourceAddress = from;
      reply = zeviq_test::Exchange(port, request.empty() ? zeviq_test::GetRequest(target) : request,
                                   options);
      done = true;
    });
    bool finished = console_test::WaitFor([&] { return done.load(); });
    client.join();
    EXPECT_TRUE(finished);
    return reply;
  }

  // A post of the body to the main page from another thread, as Request does.
  zeviq_test::RawReply Post(const std::string& body) {
    return Request("/", "127.0.0.1",
                   "POST / HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                   "Content-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
  }

  void ClickAddress() { QTest::mouseClick(form->ServerAddress, Qt::LeftButton); }

  zeviq_test::TempFolder folder;
  std::string settings;
  std::string startFolder;
  uint16_t port = 0;
  std::string portLine;
  RecordingBridge bridge;
  TMainForm* form = nullptr;
};

TEST_F(MainWindowTest, ClickingTheAddressOpensTheMainPageAndMakesTheEditTheMainPage) {
  Start();
  struct Case {
    const char* description;
    QString port;
    QString mainPage;
    std::string opened;
  } cases[] = {
      {"a usual port", "8080", "/srv/web/index.htm", "Http://127.0.0.1:8080/index.htm"},
      {"port 80 is left out", "80", "/srv/web/app.dll", "Http://127.0.0.1/app.dll"},
      {"a blank port keeps its colon", "  ", "/srv/web/a.htm", "Http://127.0.0.1:  /a.htm"},
  };
  for (const Case& c : cases) {
    form->EdHttpPort->setText(c.port);
    form->EdMainPageFile->setText(c.mainPage);
    ClickAddress();
    ASSERT_FALSE(bridge.opened.empty()) << c.description;
    EXPECT_EQ(bridge.opened.back(), c.opened) << c.description;
    EXPECT_EQ(State().MainPagePath(), console::FileNameBytes(c.mainPage)) << c.description;
  }
}

TEST_F(MainWindowTest, AnEmptyMainPageOpensNothingAndADoubleClickStillCopiesTheAddress) {
  Start();
  State().SetMainPagePath("kept.htm");
  form->EdMainPageFile->clear();
  ClickAddress();
  EXPECT_TRUE(bridge.opened.empty());
  EXPECT_EQ(State().MainPagePath(), "kept.htm");

  QApplication::clipboard()->setText("before");
  console_test::DoubleClick(form->ServerAddress, QPoint(3, 3));
  EXPECT_EQ(QApplication::clipboard()->text(), form->ServerAddress->text());
  EXPECT_NE(form->ServerAddress->text(), QStringLiteral("<Not Set>"));

  // With a main page, the double click has run exactly one click first.
  form->EdMainPageFile->setText("/srv/web/index.htm");
  console_test::DoubleClick(form->ServerAddress, QPoint(3, 3));
  EXPECT_EQ(bridge.opened.size(), 1u);
}

TEST_F(MainWindowTest, TheChooserSetsTheMainPageByFileNameAndTheCurrentFolder) {
  const std::string web = settings + "web";
  ASSERT_EQ(mkdir(web.c_str(), 0755), 0);
  for (const char* name : {"app.dll", "UPPER.DLL", "notes.txt"})
    zeviq_test::WriteFile(web + "/" + name, "x");
  Start();

  bool caseIgnored = false;
  ModalAnswer answer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", settings);
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({"ISAPI Application File (*.DLL) (*.dll)",
                           "Html File (*.Htm , *.Html) (*.Htm *.Html)",
                           "PHP File (*.PHP,*.PHP4,*.PHPS,*.PHP5) (*.PHP *.PHP4 *.PHPS *.PHP5)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), dialog->nameFilters().first());
    dialog->setDirectory(QString::fromStdString(web));
    // The dialog's list fills in the background; it shows what the filter lets through.
    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    auto shown = [list] {
      QStringList names;
      for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
        names << list->model()->index(row, 0, list->rootIndex()).data().toString();
      names.sort();
      return names;
    };
    caseIgnored = console_test::WaitFor([&] {
      return shown() == QStringList({"UPPER.DLL", "app.dll"});
    });
    // The person types the file's name into the dialog's name box and opens it.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(web + "/app.dll"));
    static_cast<QDialog*>(dialog)->accept();
  });
  form->SpeedButton1->click();
  EXPECT_TRUE(answer.Answered());
  EXPECT_TRUE(caseIgnored) << "the filter shows *.dll and *.DLL, and no other file";
  EXPECT_EQ(form->EdMainPageFile->text().toStdString(), web + "/app.dll");
  EXPECT_EQ(State().MainPagePath(), "app.dll");
  EXPECT_EQ(text::fs_path::GetCurrentDir(), web);
  EXPECT_EQ(State().AppDir(), settings) << "the settings folder stays";

  // A click on the address then makes the whole path the main page.
  ClickAddress();
  EXPECT_EQ(State().MainPagePath(), web + "/app.dll");

  // Cancelled, the chooser changes nothing.
  ModalAnswer cancel(console_test::CloseDialog());
  form->SpeedButton1->click();
  EXPECT_TRUE(cancel.Answered());
  EXPECT_EQ(State().MainPagePath(), web + "/app.dll");
}

TEST_F(MainWindowTest, SaveOptionsWritesTheFourLinesAndTheAddressesOnlyWhenThereAreSome) {
  Start();
  form->EdHttpPort->setText("8081 ");
  form->chkIsEncryptPathInfo->setChecked(true);
  form->EdMainPageFile->setText("/srv/web/index.htm");
  form->BitBtn1->click();
  platform::StringList lines;
  lines.SetText(Settings("HttpPort.txt"));
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines[0], "HttpPort=8081 ");
  EXPECT_EQ(lines[1], "EncryptPathInfo=TRUE");
  ASSERT_TRUE(text::StartsWith(lines[2], "ServerMainPage="));
  std::string enciphered = lines[2].substr(15);
  EXPECT_EQ(enciphered.size(), 2 + 2 * std::string("/srv/web/index.htm").size());
  EXPECT_EQ(platform::Decipher(enciphered, "RavnSelk", ""), "/srv/web/index.htm");
  EXPECT_EQ(lines[3], "CustIPFilter=FALSE");
  EXPECT_EQ(Settings("HttpPort.txt"), Lines(lines.Lines()));
  EXPECT_FALSE(SettingsExist("FilterIP.txt"));

  for (const char* address : {"10.0.0.1", "10.0.0.2"}) {
    form->EdIPAddress->setText(address);
    form->BitBtn2->click();
  }
  form->chkCustIPList->item(1)->setCheckState(Qt::Checked);
  form->chk_IPFilter->setChecked(true);
  form->BitBtn1->click();
  EXPECT_EQ(Settings("FilterIP.txt"), "10.0.0.1\r\n10.0.0.2\r\n") << "the ticks are not stored";
  EXPECT_TRUE(text::EndsWith(Settings("HttpPort.txt"), "CustIPFilter=TRUE\r\n"));
}

TEST_F(MainWindowTest, AFailedOptionsWriteShowsTheFileErrorAndSkipsTheAddresses) {
  Start();
  // The settings file is replaced through "HttpPort.txt.tmp"; a folder of that name stops it.
  ASSERT_EQ(mkdir((settings + "HttpPort.txt.tmp").c_str(), 0755), 0);
  form->EdIPAddress->setText("10.0.0.1");
  form->BitBtn2->click();
  ModalAnswer answer(console_test::PressOk());
  form->BitBtn1->click();
  EXPECT_TRUE(answer.Answered());
  ASSERT_EQ(bridge.messages.size(), 1u);
  EXPECT_TRUE(
      text::StartsWith(bridge.messages[0], "Cannot create file \"" + settings + "HttpPort.txt\"."))
      << bridge.messages[0];
  EXPECT_EQ(Settings("HttpPort.txt"), portLine);
  EXPECT_FALSE(SettingsExist("FilterIP.txt"));
}

TEST_F(MainWindowTest, TheMaintenanceSwitchParksTheMainPageAndGivesItBack) {
  zeviq_test::WriteFile(settings + "index.htm", "<p>the main page</p>");
  zeviq_test::WriteFile(settings + "InMaintain.htm", "<p>back soon</p>");
  Start();
  const QString mainPage = QString::fromStdString(settings + "index.htm");
  form->EdMainPageFile->setText(mainPage);
  ClickAddress();
  EXPECT_NE(Request("/").bytes.find("the main page"), std::string::npos);

  form->chk_IntoMaintain->click();
  ASSERT_TRUE(form->chk_IntoMaintain->isChecked());
  EXPECT_EQ(form->chk_IntoMaintain->toolTip(), mainPage);
  EXPECT_TRUE(form->EdMainPageFile->text().isEmpty());
  EXPECT_EQ(State().MainPagePath(), "");
  EXPECT_EQ(State().EdMainPageFileText(), "");
  EXPECT_NE(Request("/").bytes.find("back soon"), std::string::npos);

  form->BitBtn1->click();
  EXPECT_NE(Settings("HttpPort.txt").find("\r\nServerMainPage=\r\n"), std::string::npos);

  form->chk_IntoMaintain->click();
  ASSERT_FALSE(form->chk_IntoMaintain->isChecked());
  EXPECT_EQ(form->EdMainPageFile->text(), mainPage);
  EXPECT_EQ(State().MainPagePath(), mainPage.toStdString());
  EXPECT_TRUE(form->chk_IntoMaintain->toolTip().isEmpty());
  EXPECT_NE(Request("/").bytes.find("the main page"), std::string::npos);
}

TEST_F(MainWindowTest, HackerNamesAreAddedInUpperCaseOnceAndRemovedOnYes) {
  zeviq_test::WriteFile(settings + "index.htm", "<p>welcome</p>");
  Start({settings + "index.htm"});
  const Rows builtIn = {"CMD.EXE", "DEFAULT.IDA", "HTTPODBC.DLL", "ROBOTS.TXT", "ROOT.EXE"};
  ASSERT_EQ(Settings("HakerFileLis.txt"), Lines(builtIn));

  QTest::keyClicks(form->EdAddNewHakerFile, "shell.php");
  EXPECT_EQ(form->EdAddNewHakerFile->text(), QStringLiteral("SHELL.PHP"));
  form->BitBtn6->click();
  Rows withShell = builtIn;
  withShell.push_back("SHELL.PHP");
  EXPECT_EQ(Settings("HakerFileLis.txt"), Lines(withShell));
  EXPECT_EQ(State().HakerFileNames().Lines(), withShell);
  EXPECT_EQ(form->EdAddNewHakerFile->text(), QStringLiteral("SHELL.PHP")) << "the edit keeps it";

  // Refused silently: a name the list holds, typed in lower case, and a blank one.
  for (const char* typed : {"cmd.exe", "   "}) {
    form->EdAddNewHakerFile->clear();
    QTest::keyClicks(form->EdAddNewHakerFile, typed);
    form->BitBtn6->click();
  }
  EXPECT_EQ(console::ListRows(form->HakerFileList), withShell);
  EXPECT_TRUE(bridge.messages.empty());

  // The workers use the new name at once: the request blocks its sender.
  EXPECT_TRUE(Request("/x/shell.php", "127.0.0.3").bytes.empty());
  EXPECT_TRUE(console_test::WaitFor([&] { return State().IsHakerUser("127.0.0.3"); }));

  form->HakerFileList->setCurrentRow(3);  // ROBOTS.TXT
  ModalAnswer no(console_test::PressNo());
  form->BitBtn7->click();
  EXPECT_TRUE(no.Answered());
  EXPECT_EQ(bridge.messages.back(), "Delete This Item (ROBOTS.TXT)?");
  EXPECT_EQ(console::ListRows(form->HakerFileList), withShell);

  ModalAnswer yes(console_test::PressYes());
  form->BitBtn7->click();
  EXPECT_TRUE(yes.Answered());
  const Rows withoutRobots = {"CMD.EXE", "DEFAULT.IDA", "HTTPODBC.DLL", "ROOT.EXE", "SHELL.PHP"};
  EXPECT_EQ(Settings("HakerFileLis.txt"), Lines(withoutRobots));
  EXPECT_EQ(State().HakerFileNames().Lines(), withoutRobots);

  // Without a selected row there is no question.
  size_t asked = bridge.messages.size();
  form->HakerFileList->clearSelection();
  form->BitBtn7->click();
  EXPECT_EQ(bridge.messages.size(), asked);
}

TEST_F(MainWindowTest, SupportedTypesAreAddedAtTheEndUnlessTheyStandInARowAlready) {
  Start();
  const Rows builtIn = http_server::BuiltInSupportTypes().Lines();
  ASSERT_EQ(Settings("SrvSupportFiles.txt"), Lines(builtIn));
  struct Case {
    const char* description;
    QString ext, desc;
    bool added;
  } cases[] = {
      {"no dot, upper-cased", "txt", "text/plain", true},
      {".HT stands inside .HTM", ".HT", "text/x", false},
      {".htm after upper-casing", ".htm", "text/html", false},
      {"a blank description", ".XYZ", "  ", false},
      {"a blank extension", " ", "text/plain", false},
  };
  for (const Case& c : cases) {
    form->cbFileEXT->setEditText(c.ext);
    form->cbFileDesc->setEditText(c.desc);
    form->BitBtn9->click();
    EXPECT_EQ(form->SupportFileList->count(), 20) << c.description;
  }
  Rows withText = builtIn;
  withText.push_back(".TXT - text/plain");
  EXPECT_EQ(Settings("SrvSupportFiles.txt"), Lines(withText));
  EXPECT_EQ(State().SupportTypes().Lines(), withText);
  EXPECT_EQ(form->cbFileEXT->currentText(), QStringLiteral(" ")) << "the boxes keep their texts";
  EXPECT_TRUE(bridge.messages.empty()) << "refusals are silent";
}

TEST_F(MainWindowTest, SupportedTypesAreRemovedOnYesToTheLastRow) {
  Start();
  form->SupportFileList->setCurrentRow(0);
  ModalAnswer no(console_test::PressNo());
  form->BitBtn8->click();
  EXPECT_TRUE(no.Answered());
  EXPECT_EQ(bridge.messages.back(), "Delete This Item (.HTM  - text/html  )?");
  EXPECT_EQ(form->SupportFileList->count(), 19);

  for (int left = 19; left > 0; --left) {
    form->SupportFileList->setCurrentRow(0);
    ModalAnswer yes(console_test::PressYes());
    form->BitBtn8->click();
    ASSERT_TRUE(yes.Answered());
    ASSERT_EQ(form->SupportFileList->count(), left - 1);
  }
  EXPECT_TRUE(SettingsExist("SrvSupportFiles.txt"));
  EXPECT_EQ(Settings("SrvSupportFiles.txt"), "");
  EXPECT_TRUE(State().SupportTypes().Empty());
}

TEST_F(MainWindowTest, AChosenPresetPicksItsDescriptionButTypedTextPicksNone) {
  Start();
  ASSERT_EQ(form->cbFileEXT->count(), 13);
  form->cbFileEXT->setCurrentIndex(8);
  emit form->cbFileEXT->activated(8);
  EXPECT_EQ(form->cbFileDesc->currentText(), QStringLiteral("library/bpl"));

  form->cbFileDesc->setEditText("custom/type");
  QTest::keyClicks(form->cbFileEXT->lineEdit(), "X");
  EXPECT_EQ(form->cbFileEXT->currentIndex(), 8) << "Qt keeps the old index";
  EXPECT_EQ(form->cbFileDesc->currentText(), QStringLiteral("custom/type"));
}

TEST_F(MainWindowTest, TypedTextIsNeitherAddedToThePresetsNorCompletedIntoOne) {
  Start();
  // Typing goes to the box with the focus, on the shown tab of the active window.
  form->PageControl1->setCurrentIndex(2);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));
  struct Case {
    const char* description;
    QComboBox* box;
    const char* typed;
    bool enter;
  } cases[] = {
      {"an extension and Enter", form->cbFileEXT, "txt", true},
      {"the start of a preset", form->cbFileEXT, ".g", false},
      {"the start of a preset and Enter", form->cbFileEXT, ".g", true},
      {"a preset in other letter case and Enter", form->cbFileEXT, ".gif", true},
      {"a description and Enter", form->cbFileDesc, "text/plain", true},
      {"the start of a description", form->cbFileDesc, "image/", false},
  };
  for (const Case& c : cases) {
    c.box->clearEditText();
    c.box->setFocus();
    ASSERT_TRUE(console_test::WaitFor([&] { return c.box->hasFocus(); })) << c.description;
    QTest::keyClicks(c.box, QString::fromLatin1(c.typed));
    if (c.enter) QTest::keyClick(c.box, Qt::Key_Return);
    EXPECT_EQ(c.box->currentText(), QString::fromLatin1(c.typed)) << c.description;
    EXPECT_EQ(c.box->count(), 13) << c.description;
  }

  // Enter on a preset's exact text does not pick that preset: the description stays.
  form->cbFileDesc->setEditText("custom/type");
  form->cbFileEXT->clearEditText();
  form->cbFileEXT->setFocus();
  QTest::keyClicks(form->cbFileEXT, ".BPL");
  QTest::keyClick(form->cbFileEXT, Qt::Key_Return);
  EXPECT_EQ(form->cbFileDesc->currentText(), QStringLiteral("custom/type"));

  // What "Add New Item" reads is what was typed: "image/g", not the preset "image/gif".
  form->cbFileEXT->clearEditText();
  QTest::keyClicks(form->cbFileEXT, "xyz");
  form->cbFileDesc->clearEditText();
  form->cbFileDesc->setFocus();
  QTest::keyClicks(form->cbFileDesc, "image/g");
  QTest::keyClick(form->cbFileDesc, Qt::Key_Return);
  form->BitBtn9->click();
  EXPECT_EQ(console::ListRows(form->SupportFileList).back(), ".XYZ - image/g");
}

TEST_F(MainWindowTest, RemovingABlockedAddressFindsItsRowAgainAfterTheQuestion) {
  zeviq_test::WriteFile(settings + "HakerLis.txt", "10.0.0.1\r\n10.0.0.2\r\n10.0.0.3\r\n");
  Start();
  ASSERT_TRUE(State().IsHakerUser("10.0.0.2"));

  {
    ModalAnswer untouched(console_test::PressYes());
    form->BitBtn3->click();
    EXPECT_FALSE(untouched.Answered());
    EXPECT_TRUE(bridge.messages.empty()) << "no selected row, no question";
  }

  form->HakerList->setCurrentRow(1);
  ModalAnswer no(console_test::PressNo());
  form->BitBtn3->click();
  EXPECT_TRUE(no.Answered());
  EXPECT_EQ(bridge.messages.back(), "Delete This RemoteHost (10.0.0.2)?");
  EXPECT_TRUE(State().IsHakerUser("10.0.0.2"));

  // While the question is open a worker refills the list box; the console thread runs it.
  std::thread worker;
  std::atomic<bool> refilled{false};
  ModalAnswer yes([&](QWidget* box) {
    worker = std::thread([&] {
      bridge.RunOnConsoleThread([&] {
        form->RefillHakerList({"10.0.0.3", "10.0.0.0", "10.0.0.2", "10.0.0.1"});
      });
      refilled = true;
    });
    EXPECT_TRUE(console_test::WaitFor([&] { return refilled.load(); }));
    console_test::PressYes()(box);
  });
  form->BitBtn3->click();
  worker.join();
  EXPECT_TRUE(yes.Answered());
  EXPECT_EQ(console::ListRows(form->HakerList), (Rows{"10.0.0.0", "10.0.0.1", "10.0.0.3"}));
  EXPECT_FALSE(State().IsHakerUser("10.0.0.2"));
  EXPECT_TRUE(State().IsHakerUser("10.0.0.1"));
  EXPECT_EQ(Settings("HakerLis.txt"), "10.0.0.1\r\n10.0.0.2\r\n10.0.0.3\r\n") << "nothing written";

  // The exit path writes the list box.
  form->FormDestroy();
  EXPECT_EQ(Settings("HakerLis.txt"), "10.0.0.0\r\n10.0.0.1\r\n10.0.0.3\r\n");
}

TEST_F(MainWindowTest, SavingBlockedAddressesWritesTheListBoxAndBlocksWhatItHolds) {
  zeviq_test::WriteFile(settings + "InMaintain.htm", "<p>back soon</p>");
  Start();
  form->BitBtn4->click();
  EXPECT_TRUE(SettingsExist("HakerLis.txt")) << "an empty list box is saved too";
  EXPECT_EQ(Settings("HakerLis.txt"), "");

  // What the hit detail window adds stands only in the list box until it is saved.
  console::AddSortedListRow(form->HakerList, "127.0.0.5");
  console::AddSortedListRow(form->HakerList, "10.0.0.9");
  EXPECT_FALSE(State().IsHakerUser("127.0.0.5"));
  form->BitBtn4->click();
  EXPECT_EQ(Settings("HakerLis.txt"), "10.0.0.9\r\n127.0.0.5\r\n");
  EXPECT_EQ(State().HakerAddrList().Lines(), (Rows{"10.0.0.9", "127.0.0.5"}));
  zeviq_test::RawReply refused = Request("/index.htm", "127.0.0.5");
  EXPECT_TRUE(refused.bytes.empty());

  // Emptied, the list box is saved as an empty file and blocks nothing any more.
  form->HakerList->clear();
  form->BitBtn4->click();
  EXPECT_EQ(Settings("HakerLis.txt"), "");
  EXPECT_TRUE(State().HakerAddrList().Empty());
  EXPECT_NE(Request("/index.htm", "127.0.0.5").bytes.find("back soon"), std::string::npos);
}

TEST_F(MainWindowTest, TheLastBlockedAddressRemovedAndSavedIsAnsweredNowAndAfterARestart) {
  zeviq_test::WriteFile(settings + "index.htm", "<p>welcome</p>");
  zeviq_test::WriteFile(settings + "HakerLis.txt", "127.0.0.6\r\n");
  const std::vector<std::string> mainPage = {settings + "index.htm"};
  Start(mainPage);
  EXPECT_TRUE(Request("/index.htm", "127.0.0.6").bytes.empty()) << "blocked at start";

  form->HakerList->setCurrentRow(0);
  ModalAnswer yes(console_test::PressYes());
  form->BitBtn3->click();
  ASSERT_TRUE(yes.Answered());
  ASSERT_EQ(form->HakerList->count(), 0);
  form->BitBtn4->click();
  EXPECT_EQ(Settings("HakerLis.txt"), "");
  EXPECT_TRUE(State().HakerAddrList().Empty());
  EXPECT_NE(Request("/index.htm", "127.0.0.6").bytes.find("welcome"), std::string::npos);

  // The exit path writes no empty list, and the next start finds the empty file.
  form->FormDestroy();
  form->hide();
  EXPECT_EQ(Settings("HakerLis.txt"), "");
  bridge.messages.clear();
  Start(mainPage);
  EXPECT_EQ(form->HakerList->count(), 0);
  EXPECT_NE(Request("/index.htm", "127.0.0.6").bytes.find("welcome"), std::string::npos);
}

TEST_F(MainWindowTest, AnAddedAddressIsUntickedAndAdmittedOnlyOnceTicked) {
  zeviq_test::WriteFile(settings + "index.htm", "<p>welcome</p>");
  Start({settings + "index.htm"});
  form->EdIPAddress->clear();
  form->BitBtn2->click();
  EXPECT_EQ(form->chkCustIPList->count(), 0) << "an empty address is not added";

  form->EdIPAddress->setText("127.0.0.2");
  form->BitBtn2->click();
  ASSERT_EQ(form->chkCustIPList->count(), 1);
  EXPECT_EQ(form->chkCustIPList->item(0)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(form->EdIPAddress->text().isEmpty());

  form->chk_IPFilter->click();
  ASSERT_TRUE(State().IsIPFilterOn());
  EXPECT_TRUE(Request("/", "127.0.0.2").bytes.empty()) << "unticked, the address is refused";
  form->chkCustIPList->item(0)->setCheckState(Qt::Checked);
  EXPECT_NE(Request("/", "127.0.0.2").bytes.find("welcome"), std::string::npos);
  EXPECT_TRUE(Request("/", "127.0.0.4").bytes.empty()) << "an address not on the list";
}

TEST_F(MainWindowTest, ADoubleClickInTheHitLogShowsTheSelectedRow) {
  zeviq_test::WriteFile(settings + "index.htm", "<p>welcome</p>");
  Start({settings + "index.htm"});
  EXPECT_EQ(bridge.opened,
            (std::vector<std::string>{"Http://127.0.0.1:" + std::to_string(port) + "/"}));
  Request("/index.htm");
  Request("/%BA%F4%AD%B6.htm");  // Big5 for a page name in Chinese
  Request("/missing.htm");
  ASSERT_TRUE(console_test::WaitFor([&] { return form->ListView1->topLevelItemCount() == 4; }));
  EXPECT_TRUE(form->ListView1->topLevelItem(2)->text(3).contains(QStringLiteral("網頁.htm")));
  // A path without an extension goes to the main page with path information.
  Request("/news/today");
  ASSERT_TRUE(console_test::WaitFor([&] { return form->ListView1->topLevelItemCount() == 5; }));
  EXPECT_FALSE(form->ListView1->topLevelItem(4)->text(4).isEmpty());
  // The count, remote address, request and path information stand centred, caption and
  // cells; the other columns are left-aligned.
  const bool centred[] = {false, true, true, true, true, false, false, false};
  for (int column = 0; column < 8; ++column) {
    for (int row = 0; row < 5; ++row) {
      QVariant alignment = form->ListView1->topLevelItem(row)->data(column, Qt::TextAlignmentRole);
      Qt::Alignment shown = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft;
      EXPECT_EQ(shown & Qt::AlignHorizontal_Mask,
                centred[column] ? Qt::AlignHCenter : Qt::AlignLeft)
          << "column " << column << ", row " << row;
    }
    if (centred[column]) {
      EXPECT_EQ(form->ListView1->headerItem()->textAlignment(column), Qt::AlignCenter) << column;
    }
  }
  console_test::SaveScreenshot(form, QStringLiteral("main_window"));

  // Without a selected row, nothing opens.
  form->ListView1->clearSelection();
  {
    ModalAnswer none(console_test::CloseDialog());
    form->ListView1DblClick();
    EXPECT_FALSE(none.Answered());
  }

  QTreeWidgetItem* row = form->ListView1->topLevelItem(1);
  QString shown;
  ModalAnswer detail([&](QWidget* modal) {
    auto* window = dynamic_cast<THitDetailForm*>(modal);
    ASSERT_NE(window, nullptr);
    shown = window->FileLab->text();
    window->NextBut->click();
    window->Button1->click();
    window->OKBut->click();
  });
  // The release that ends this double click goes to the modal window, which takes it.
  QPoint place = form->ListView1->visualItemRect(row).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonPress, QEvent::MouseButtonDblClick})
    console_test::SendMouse(form->ListView1->viewport(), type, place);
  EXPECT_TRUE(detail.Answered());
  EXPECT_EQ(shown, QStringLiteral("index.htm"));
  EXPECT_EQ(form->ListView1->selectedItems().value(0), form->ListView1->topLevelItem(2));
  EXPECT_EQ(console::ListRows(form->HakerList), (Rows{"127.0.0.1"}))
      << "the detail window adds to the main window's list box";
}

TEST_F(MainWindowTest, TheToolWindowsOpenModallyAndTheEncryptToolIsFreshEachTime) {
  Start();
  auto encryptTools = [] {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (dynamic_cast<TfEncryptTool*>(widget) != nullptr) ++count;
    return count;
  };
  for (int use = 0; use < 2; ++use) {
    ModalAnswer answer([&](QWidget* modal) {
      auto* tool = dynamic_cast<TfEncryptTool*>(modal);
      ASSERT_NE(tool, nullptr);
      EXPECT_EQ(encryptTools(), 1);
      EXPECT_TRUE(tool->EdCmdStr->text().isEmpty());
      tool->EdCmdStr->setText("left behind");
      tool->BitBtn1->click();
    });
    form->PathInfoOptions1->trigger();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(encryptTools(), 0) << "destroyed when it closes";
  }

  ModalAnswer about([&](QWidget* modal) {
    auto* box = dynamic_cast<TfAboutBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ProductName->text(), QStringLiteral("Talvenn 2005"));
    box->OKButton->click();
  });
  form->AboutThisApplication1->trigger();
  EXPECT_TRUE(about.Answered());
}

TEST_F(MainWindowTest, TheWindowsHaveTheirSizesOnceShown) {
  Start();
  // The main window and the encrypt tool have these sizes as whole windows, menu bar included;
  // the hit detail window and the About box have them inside their frames. Laying a window
  // out when it shows must not make it larger.
  TfEncryptTool tool;
  struct Case {
    const char* description;
    QWidget* window;
    QSize size;
  } cases[] = {
      {"the main window", form, {727, 542}},
      {"the encrypt tool", &tool, {542, 351}},
      {"the hit detail window", form->HitDetailForm(), {645, 497}},
      {"the About box", form->fAboutBox(), {298, 153}},
  };
  // Without a window manager a window has no frame: its whole size is its own.
  const bool frameless = QGuiApplication::platformName() == QStringLiteral("xcb");
  for (const Case& c : cases) {
    c.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window, 30000)) << c.description;
    EXPECT_EQ(c.window->size(), c.size) << c.description;
    if (frameless) {
      EXPECT_EQ(c.window->frameGeometry().size(), c.size) << c.description;
    }
    if (c.window != form) c.window->hide();
  }
}

// The main window, counting how often the log steps refill the blocked-address list box.
class RefillCountingForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  void RefillHakerList(const std::vector<std::string>& addresses) override {
    ++refills;
    TMainForm::RefillHakerList(addresses);
  }
  int refills = 0;
};

// A logged hit refills the list box only when the blocked list changed or the box was edited
// since the last refill; the rows are what every hit's refill would show.
TEST_F(MainWindowTest, TheBlockedListBoxIsRefilledOnlyAfterTheListOrTheBoxChanged) {
  zeviq_test::WriteFile(settings + "index.htm", "<p>welcome</p>");
  zeviq_test::WriteFile(settings + "HakerLis.txt", "10.0.0.3\r\n10.0.0.1\r\n10.0.0.1\r\n");
  Start<RefillCountingForm>({settings + "index.htm"});
  auto& counting = static_cast<RefillCountingForm&>(*form);
  const Rows loaded{"10.0.0.1", "10.0.0.1", "10.0.0.3"};
  // Each request's log step adds its row and then refills, on the console thread at once.
  int rows = form->ListView1->topLevelItemCount();
  auto logged = [&] {
    ++rows;
    ASSERT_TRUE(
        console_test::WaitFor([&] { return form->ListView1->topLevelItemCount() == rows; }));
  };
  auto hit = [&] {
    EXPECT_FALSE(Request("/index.htm").bytes.empty());
    logged();
  };

  hit();
  EXPECT_EQ(counting.refills, 1) << "the first hit refills";
  for (int i = 0; i < 5; ++i) hit();
  EXPECT_EQ(counting.refills, 1) << "nothing changed";
  EXPECT_EQ(console::ListRows(form->HakerList), loaded);

  // A hacker hit adds its address, and its log step shows it.
  EXPECT_TRUE(Request("/robots.txt", "127.0.0.7").bytes.empty());
  logged();
  EXPECT_EQ(counting.refills, 2);
  EXPECT_EQ(console::ListRows(form->HakerList),
            (Rows{"10.0.0.1", "10.0.0.1", "10.0.0.3", "127.0.0.7"}));

  // A row added by hand, as the hit detail window adds one, leaves at the next hit.
  console::AddSortedListRow(form->HakerList, "10.9.9.9");
  hit();
  EXPECT_EQ(counting.refills, 3);
  EXPECT_EQ(console::ListRows(form->HakerList),
            (Rows{"10.0.0.1", "10.0.0.1", "10.0.0.3", "127.0.0.7"}));

  // An address the list holds twice stays blocked until both entries are removed.
  for (bool blockedAfter : {true, false}) {
    form->HakerList->setCurrentRow(0);
    ModalAnswer yes(console_test::PressYes());
    form->BitBtn3->click();
    ASSERT_TRUE(yes.Answered());
    EXPECT_EQ(State().IsHakerUser("10.0.0.1"), blockedAfter);
  }
  EXPECT_TRUE(State().IsHakerUser("10.0.0.3"));
  hit();
  EXPECT_EQ(console::ListRows(form->HakerList), (Rows{"10.0.0.3", "127.0.0.7"}));
}

// A long request body stands whole in its row: the detail window shows all of it, while the
// log's cell lays out no more than its widest column can show.
TEST_F(MainWindowTest, ALongBodyStaysWholeInItsRowAndOnlyItsPrefixIsLaidOut) {
  const std::string extension = settings + "MorvenWebDev_App01.dll";
  zeviq_test::WriteFile(extension, zeviq_test::ReadFile(EXTENSION_LIBRARY));
  Start({extension});
  std::string body = "a=";
  while (body.size() < 16000) body += static_cast<char>('a' + body.size() % 26);
  EXPECT_NE(Post(body).bytes.find("HTTP/1.0 200 OK"), std::string::npos);
  ASSERT_TRUE(console_test::WaitFor([&] { return form->ListView1->topLevelItemCount() == 2; }));
  QTreeWidgetItem* row = form->ListView1->topLevelItem(1);
  ASSERT_EQ(console::CellBytes(row, 5), body);
  EXPECT_TRUE(row->text(5) == QString::fromLatin1(body))
      << "a cell's text is all of it, not " << row->text(5).size() << " characters";

  QModelIndex cell = form->ListView1->model()->index(1, 5);
  auto* delegate = static_cast<QStyledItemDelegate*>(form->ListView1->itemDelegate());
  QString shown = delegate->displayText(cell.data(), QLocale());
  EXPECT_LE(shown.size(), 512);
  ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << "the cut text is marked";
  EXPECT_TRUE(QString::fromLatin1(body).startsWith(shown.chopped(1)));

  form->ListView1->setCurrentItem(row);
  QString detailData;
  ModalAnswer detail([&](QWidget* modal) {
    auto* window = dynamic_cast<THitDetailForm*>(modal);
    ASSERT_NE(window, nullptr);
    detailData = window->DataMemo->toPlainText();
    window->OKBut->click();
  });
  form->ListView1DblClick();
  EXPECT_TRUE(detail.Answered());
  EXPECT_EQ(detailData, QString::fromLatin1(body));
}

std::string Repeated(const std::string& bytes, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += bytes;
  return repeated;
}

// What the hit log's delegate handed the style for one painted cell.
struct PaintedCell {
  QString text;
  Qt::Alignment alignment;
};

// The application's style, recording each hit-log cell that it paints.
class CellRecordingStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (auto* cell = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        element == CE_ItemViewItem && cell != nullptr)
      painted[{cell->index.row(), cell->index.column()}] = {cell->text, cell->displayAlignment};
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  mutable std::map<std::pair<int, int>, PaintedCell> painted;
};

// A hit-log row that counts how often a cell is asked for its whole text.
class CountingHitLogRow : public console::THitLogItem {
 public:
  using THitLogItem::THitLogItem;
  QVariant data(int column, int role) const override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) ++wholeTextAsks;
    return THitLogItem::data(column, role);
  }
  mutable int wholeTextAsks = 0;
};

class HitLogCellTest : public MainWindowTest {
 protected:
  // The log holding one logged row whose column (remote address to error) holds the bytes.
  QTreeWidgetItem* LogOnly(int column, const std::string& bytes) {
    form->ListView1->clear();
    std::string cells[console::kHitColumnCount] = {"", "", "127.0.0.1", "/index.htm"};
    cells[column] = bytes;
    form->AddHitLog(1, cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]);
    return form->ListView1->topLevelItem(0);
  }
  // The width the log's view measures for a column's cells (its header aside).
  int MeasuredWidth(int column) {
    return static_cast<QAbstractItemView*>(form->ListView1)->sizeHintForColumn(column);
  }
  // Paints the log as it stands; answers what the style was handed for each cell.
  std::map<std::pair<int, int>, PaintedCell> Paint() {
    CellRecordingStyle style;
    form->ListView1->setStyle(&style);
    form->ListView1->viewport()->grab();
    form->ListView1->setStyle(nullptr);
    return style.painted;
  }
};

// Wherever a cell shows less than its whole text, what it shows ends in "…": past the most
// characters a cell ever shows, in a column wide enough for all of them, and where the column's
// width cuts it.
TEST_F(HitLogCellTest, ACutCellTextEndsInAnEllipsis) {
  Start();
  const QChar ellipsis(0x2026);
  std::string letters;
  while (letters.size() < 16000) letters += static_cast<char>('a' + letters.size() % 26);
  struct Case {
    const char* description;
    std::string bytes;
    int columnWidth;
    QString whole;
  } cases[] = {
      {"600 letters, a column for thousands", letters.substr(0, 600), 6000,
       QString::fromLatin1(letters.substr(0, 600))},
      {"513 letters, a column for thousands", letters.substr(0, 513), 6000,
       QString::fromLatin1(letters.substr(0, 513))},
      {"16,000 letters, a column for thousands", letters, 6000, QString::fromLatin1(letters)},
      {"600 Big5 characters in 1,200 bytes", Repeated("\xA4\xA4", 600), 12000,
       QString(600, QChar(0x4E2D))},
      {"8,000 Big5 characters in 16,000 bytes", Repeated("\xA4\xE5", 8000), 12000,
       QString(8000, QChar(0x6587))},
      {"600 letters in the column's own width", letters.substr(0, 600), 90,
       QString::fromLatin1(letters.substr(0, 600))},
      {"exactly 512 letters, a column for thousands", letters.substr(0, 512), 6000,
       QString::fromLatin1(letters.substr(0, 512))},
      {"a short text in the column's own width", "a=1", 90, QStringLiteral("a=1")},
  };
  for (const Case& c : cases) {
    LogOnly(console::kHitData, c.bytes);
    form->ListView1->setColumnWidth(console::kHitData, c.columnWidth);
    std::map<std::pair<int, int>, PaintedCell> painted = Paint();
    ASSERT_EQ(painted.count({0, console::kHitData}), 1u) << c.description;
    const QString shown = painted[{0, console::kHitData}].text;
    if (shown == c.whole) {
      EXPECT_LE(c.whole.size(), 512) << c.description << ": shown whole";
      EXPECT_LE(c.whole.size(), c.columnWidth / 2) << c.description << ": shown whole";
      continue;
    }
    ASSERT_TRUE(shown.endsWith(ellipsis)) << c.description << ": " << shown.right(8).toStdString();
    EXPECT_TRUE(c.whole.startsWith(shown.chopped(1))) << c.description;
    EXPECT_LE(shown.size(), 512) << c.description;
  }
  // Cells keep their alignment: the request stands centred, the data does not.
  std::map<std::pair<int, int>, PaintedCell> painted = Paint();
  const PaintedCell request = painted[{0, console::kHitRequest}];
  const PaintedCell data = painted[{0, console::kHitData}];
  EXPECT_EQ(request.alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(data.alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

// A cell is as wide as its characters, however many bytes each takes in the code page.
TEST_F(HitLogCellTest, ACellIsMeasuredByItsCharactersNotItsBytes) {
  Start();
  struct Case {
    const char* description;
    int column;
    std::string bytes;
    std::string asWideAs;
  } cases[] = {
      {"40 Big5 characters", console::kHitData, Repeated("\xA4\xA4", 40), std::string(40, 'a')},
      {"300 Big5 characters", console::kHitData, Repeated("\xA4\xE5", 300), std::string(300, 'a')},
      {"a Big5 page name in a request", console::kHitRequest, "/\xBA\xF4\xAD\xB6.htm", "/ab.htm"},
      {"bytes that do not decode, one character each", console::kHitError, "a\xFFz\xA4", "abcd"},
      {"the longest line of Big5 headers", console::kHitHeaders, "Host: \xA4\xA4\xA4\xE5\r\nX: 1",
       "Host: ab\r\nX: 1"},
  };
  auto measure = [&](int column, const std::string& bytes) {
    LogOnly(column, bytes);
    return MeasuredWidth(column);
  };
  for (const Case& c : cases) {
    const int width = measure(c.column, c.bytes);
    EXPECT_GT(width, 0) << c.description;
    EXPECT_EQ(width, measure(c.column, c.asWideAs)) << c.description;
  }
}

// text() gives a cell's whole text, however long, while the log lays out and paints the cell
// without decoding it whole.
TEST_F(HitLogCellTest, ACellsTextIsItsWholeTextAndTheLogNeverDecodesItWhole) {
  Start();
  struct Case {
    const char* description;
    int column;
    std::string bytes;
    QString whole;
  } cases[] = {
      {"8,000 Big5 characters in 16,000 bytes", console::kHitData, Repeated("\xA4\xA4", 8000),
       QString(8000, QChar(0x4E2D))},
      {"16,000 bytes of header lines", console::kHitHeaders, Repeated("X-Note: 12\r\n", 1455),
       QString::fromLatin1(Repeated("X-Note: 12\r\n", 1455))},
      {"a request with a byte that does not decode", console::kHitRequest, "/a\xFF",
       QStringLiteral("/a\uFFFD")},
  };
  for (const Case& c : cases) {
    QTreeWidgetItem* row = LogOnly(c.column, c.bytes);
    Paint();
    const QString text = row->text(c.column);
    EXPECT_EQ(text.size(), c.whole.size()) << c.description;
    EXPECT_TRUE(text == c.whole) << c.description;
    EXPECT_EQ(console::CellBytes(row, c.column), c.bytes) << c.description;
  }

  form->ListView1->clear();
  auto* counted = new CountingHitLogRow(console::THitLogRowDelegate::kShownCellLength);
  for (int column = 0; column < console::kHitColumnCount; ++column)
    counted->SetCell(column, Repeated("\xA4\xA4", 8000));
  form->ListView1->addTopLevelItem(counted);
  Paint();
  for (int column = 0; column < console::kHitColumnCount; ++column) MeasuredWidth(column);
  Paint();
  EXPECT_EQ(counted->wholeTextAsks, 0) << "laid out and painted from the shown prefix alone";
  EXPECT_EQ(counted->text(console::kHitData).size(), 8000);
}

// What a client sent is read as browsers write Big5, kana included; the remote address and
// the error are the server's texts in the ANSI code page, which reads the same bytes as
// private-use characters.
TEST_F(HitLogCellTest, ClientColumnsAreReadAsBrowsersWriteBig5) {
  Start();
  const std::string hiragana = "\xC7\x59\xC7\x70";
  const QString read = QStringLiteral("ひら");
  ASSERT_NE(console::ShowBytes(hiragana), read);
  struct Case {
    int column;
    QString shown;
  } cases[] = {
      {console::kHitRemoteAddr, console::ShowBytes(hiragana)},
      {console::kHitRequest, read},
      {console::kHitPathInfo, read},
      {console::kHitData, read},
      {console::kHitHeaders, read},
      {console::kHitError, console::ShowBytes(hiragana)},
  };
  for (const Case& c : cases) {
    QTreeWidgetItem* row = LogOnly(c.column, hiragana);
    std::map<std::pair<int, int>, PaintedCell> painted = Paint();
    EXPECT_EQ((painted[{0, c.column}].text), c.shown) << c.column;
    EXPECT_EQ(row->text(c.column), c.shown) << c.column;
  }
}

// One client can fail request after request: the error box keeps the newest 1,000 lines, and
// a line too long to read is shown cut, ending in "...".
TEST_F(MainWindowTest, TheErrorBoxKeepsTheNewestLinesAndCutsLongOnes) {
  Start();
  for (int i = 0; i < 1500; ++i) form->AddErrorLine("error " + std::to_string(i));
  QTextDocument* box = form->ErrorLab->document();
  EXPECT_EQ(box->blockCount(), 1000);
  EXPECT_EQ(box->firstBlock().text(), QStringLiteral("error 500"));
  EXPECT_EQ(box->lastBlock().text(), QStringLiteral("error 1499"));

  const std::string blanks(16000, ' ');
  struct Case {
    const char* what;
    std::string line;
    QString shown;
  } cases[] = {
      {"1,024 characters, shown whole", std::string(1024, 'a'), QString(1024, 'a')},
      {"1,025 characters, cut", std::string(1025, 'a'), QString(1021, 'a') + "..."},
      {"a conversion error naming 16,000 blanks", "'" + blanks + "x' is not a valid integer value",
       "'" + QString(1020, ' ') + "..."},
      {"Big5 characters count one each", std::string(2200, '\xA4'),
       QString(1021, QChar(0x4E2D)) + "..."},
  };
  for (const Case& c : cases) {
    form->AddErrorLine(c.line);
    EXPECT_EQ(box->lastBlock().text(), c.shown) << c.what;
    EXPECT_EQ(box->blockCount(), 1000) << c.what;
  }
  // A character of two UTF-16 units is never split.
  const QString wide = QString(1020, 'a') + QString::fromUcs4(U"\U00020547") + "bcd";
  EXPECT_EQ(ErrorLineShown(wide), QString(1020, 'a') + "...");
}

TEST_F(MainWindowTest, CopyLogToClipboardDoesNothing) {
  Start();
  QApplication::clipboard()->setText("before");
  form->CopyLogtoClipboard1->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(form->ListView1->topLevelItemCount(), 1);
}

}  // namespace

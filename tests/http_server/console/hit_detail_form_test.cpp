// The hit detail window over a hit log that the test fills: showing a row, stepping at both
// ends, a selected row that disappears, and "Add To Haker List".
#include "http_server/console/hit_detail_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "console_test_support.h"
#include "http_server/console/console_byte_text.h"
#include "http_server/console/console_hit_log.h"
#include "http_server/console/console_list_box.h"

namespace {

// The eight cells of one log row, as raw bytes in column order.
struct HitRow {
  std::string time, count, remote, request, pathInfo, data, headers, error;
};

// The form holds pointers to log and hakers. Members are destroyed in reverse order of
// declaration, so form goes before the two widgets it points at.
class HitDetailFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The column count must be set before AddRow fills the cells. Single row selection lets
    // SelectedRow see at most one row.
    log.setColumnCount(console::kHitColumnCount);
    log.setSelectionMode(QAbstractItemView::SingleSelection);
    log.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row 0 is the startup row with no remote address. Row 1 is a plain local request. Row 2 has
    // Big5 bytes, path info, two-line data and an error.
    AddRow({"2024/05/01 10:00:00", "0", "", "Startup.....!!", "", "", "", ""});
    AddRow({"2024/05/01 10:00:05", "1", "127.0.0.1", "/index.htm", "", "", "Host: a\r\nAccept: */*",
            ""});
    AddRow({"2024/05/01 10:00:09", "2", "127.0.0.2", "/\xBA\xF4\xAD\xB6.dll", "/go",
            "name=1\r\ncity=\xA5\x78\xA5\x5F", "Host: b", "boom --> Data Thread"});
    // The pointers are set after the rows exist. The form reads the log and adds to the list
    // through them.
    form.LogView = &log;
    form.HakerList = &hakers;
  }

  void AddRow(const HitRow& r) {
    // An item built with the tree as parent is appended as the last top-level row.
    auto* item = new QTreeWidgetItem(&log);
    const std::string* cells[] = {&r.time,     &r.count, &r.remote,  &r.request,
                                  &r.pathInfo, &r.data,  &r.headers, &r.error};
    for (int column = 0; column < console::kHitColumnCount; ++column)
      console::SetCellBytes(item, column, *cells[column]);
  }

  // With single row selection, setCurrentItem also selects the row, so SelectedRow reports it.
  void Select(int row) { log.setCurrentItem(log.topLevelItem(row)); }

  int SelectedRow() const {
    auto selected = log.selectedItems();
    // Gives -1 when nothing is selected, otherwise the index of the selected row.
    return selected.isEmpty() ? -1 : log.indexOfTopLevelItem(selected.first());
  }

  QTreeWidget log;
  QListWidget hakers;
  THitDetailForm form;
};

TEST_F(HitDetailFormTest, ShowingDisplaysTheSelectedRowWithoutPathInfoOrError) {
  Select(2);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Hit Detail"));
  EXPECT_EQ(form.TimeLab->text(), QStringLiteral("2024/05/01 10:00:09"));
  EXPECT_EQ(form.HitLab->text(), QStringLiteral("2"));
  EXPECT_EQ(form.RemoteLab->text(), QStringLiteral("127.0.0.2"));
  EXPECT_EQ(form.FileLab->text(), QStringLiteral("/網頁.dll"));
  // Data with line breaks shows as several lines, decoded from Big5.
  EXPECT_EQ(form.DataMemo->toPlainText(), QStringLiteral("name=1\ncity=台北"));
  // Two blocks confirm that the CRLF became one line break.
  EXPECT_EQ(form.DataMemo->document()->blockCount(), 2);
  EXPECT_EQ(form.HeaderMemo->toPlainText(), QStringLiteral("Host: b"));
  EXPECT_TRUE(form.ErrorLab->text().isEmpty()) << "the error column is never shown";
  EXPECT_FALSE(form.TimeLab->isReadOnly()) << "the four edits are editable";
  EXPECT_TRUE(form.DataMemo->isReadOnly());
  EXPECT_TRUE(form.OKBut->isDefault());
  console_test::SaveScreenshot(&form, QStringLiteral("hit_detail_window"));
}

TEST_F(HitDetailFormTest, WhatTheClientSentInBig5IsReadAsBrowsersWriteIt) {
  // This row lands at index 3, after the fixture's three rows.
  AddRow({"2024/05/01 10:00:12", "3", "127.0.0.3", "/\xFA\xC0\xC2\xD7.pdf", "",
          "name=\xA7\xF5\xB9\xC5\xFB\xDF\r\n\xC7\x59\xC7\x70", "X-Name: S\xC8\xFBren", ""});
  Select(3);
  form.show();
  EXPECT_EQ(form.FileLab->text(), QStringLiteral("/滙豐.pdf"));
  EXPECT_EQ(form.DataMemo->toPlainText(), QStringLiteral("name=李嘉峯\nひら"));
  EXPECT_EQ(form.HeaderMemo->toPlainText(), QStringLiteral("X-Name: Søren"));
}

// What curl, scripts and UTF-8 pages send is valid UTF-8 and is shown as it is.
TEST_F(HitDetailFormTest, WhatTheClientSentInUtf8IsShownAsItIs) {
  AddRow({"2024/05/01 10:00:13", "4", "127.0.0.4", "/\xE6\xBB\x99\xE8\xB1\x90.pdf", "",
          "name=\xE6\x9D\x8E\r\n\xE3\x81\xB2", "X-Name: S\xC3\xB8ren", ""});
  // The UTF-8 row is also index 3, since each test starts from the fixture's three rows.
  Select(3);
  form.show();
  EXPECT_EQ(form.FileLab->text(), QStringLiteral("/滙豐.pdf"));
  EXPECT_EQ(form.DataMemo->toPlainText(), QStringLiteral("name=李\nひ"));
  EXPECT_EQ(form.HeaderMemo->toPlainText(), QStringLiteral("X-Name: Søren"));
}

TEST_F(HitDetailFormTest, StepsBetweenRowsAndStaysAtBothEnds) {
  struct Case {
    const char* description;
    int start;
    // A member-function pointer lets one table drive both NextButClick and BackButClick.
    void (THitDetailForm::*button)();
    int selected;
    QString time;
  } cases[] = {
      {"Next from the oldest row", 0, &THitDetailForm::NextButClick, 1,
       QStringLiteral("2024/05/01 10:00:05")},
      {"Next on the newest row stays", 2, &THitDetailForm::NextButClick, 2,
       QStringLiteral("2024/05/01 10:00:09")},
      {"Back from the newest row", 2, &THitDetailForm::BackButClick, 1,
       QStringLiteral("2024/05/01 10:00:05")},
      {"Back on the oldest row stays", 0, &THitDetailForm::BackButClick, 0,
       QStringLiteral("2024/05/01 10:00:00")},
  };
  for (const Case& c : cases) {
    Select(c.start);
    form.show();
    // The time is overwritten before the step, so the checks prove that every step, even one that
    // stays at an end, rewrites the texts from the row.
    form.TimeLab->setText(QStringLiteral("edited"));
    (form.*c.button)();
    EXPECT_EQ(SelectedRow(), c.selected) << c.description;
    EXPECT_EQ(form.TimeLab->text(), c.time) << c.description << ": the row is shown again";
    form.hide();
  }
}

TEST_F(HitDetailFormTest, BrowsingDoesNothingOnceTheSelectedRowIsGone) {
  Select(1);
  form.show();
  form.RemoteLab->setText(QStringLiteral("kept"));
  // The oldest rows go as new ones arrive; here the selected row itself is deleted.
  console::DeleteHitLogRow(&log, 1);
  ASSERT_EQ(SelectedRow(), -1);
  form.NextBut->click();
  form.BackBut->click();
  EXPECT_EQ(SelectedRow(), -1);
  EXPECT_EQ(form.RemoteLab->text(), QStringLiteral("kept"));
}

TEST_F(HitDetailFormTest, SelectionStaysOnItsRowWhileOlderRowsGo) {
  Select(2);
  form.show();
  // Row 0 goes, so the selected row becomes index 1. Back from it reaches index 0, the former
  // "/index.htm" row.
  console::DeleteHitLogRow(&log, 0);
  form.BackBut->click();
  EXPECT_EQ(form.FileLab->text(), QStringLiteral("/index.htm"));
}

TEST_F(HitDetailFormTest, ShowingWithoutASelectedRowKeepsTheTextsButEmptiesErrorLab) {
  form.show();
  EXPECT_TRUE(form.ErrorLab->text().isEmpty());
  form.hide();
  // The text is set while hidden. Showing with no selection must leave it as it was.
  form.FileLab->setText(QStringLiteral("earlier"));
  log.clearSelection();
  form.show();
  EXPECT_EQ(form.FileLab->text(), QStringLiteral("earlier"));
}

TEST_F(HitDetailFormTest, AddToHakerListPutsTheAddressInItsSortedPlaceEachTime) {
  console::SetListRows(&hakers, {"10.0.0.1", "192.168.0.9"});
  Select(2);
  form.show();
  // Two clicks add the address twice, since duplicates are kept. Both copies sort between the two
  // existing rows.
  form.Button1->click();
  form.Button1->click();
  EXPECT_EQ(console::ListRows(&hakers),
            (std::vector<std::string>{"10.0.0.1", "127.0.0.2", "127.0.0.2", "192.168.0.9"}));
}

TEST_F(HitDetailFormTest, AddToHakerListTakesTheEditedTextAndRefusesABlankOne) {
  struct Case {
    const char* description;
    QString remote;
    std::vector<std::string> hakerRows;
  } cases[] = {
      {"an edited address, untrimmed", QStringLiteral(" 10.1.1.1"), {" 10.1.1.1"}},
      {"blanks only", QStringLiteral("  \t"), {}},
      {"empty", QString(), {}},
  };
  Select(1);
  form.show();
  for (const Case& c : cases) {
    // The list is emptied before each case, so only that case's addition is checked.
    hakers.clear();
    // Button1Click takes the edited RemoteLab text, not the row's cell. A leading blank stays, and
    // blank-only text adds nothing.
    form.RemoteLab->setText(c.remote);
    form.Button1Click();
    EXPECT_EQ(console::ListRows(&hakers), c.hakerRows) << c.description;
  }
}

TEST_F(HitDetailFormTest, TheStartupRowOffersNoAddressToBlock) {
  Select(0);
  form.show();
  EXPECT_EQ(form.FileLab->text(), QStringLiteral("Startup.....!!"));
  // The startup row's remote cell is empty, so nothing is added.
  form.Button1->click();
  EXPECT_EQ(hakers.count(), 0);
}

TEST_F(HitDetailFormTest, ShownModallyItAnswersItsButtonsAndClosesWithOk) {
  Select(1);
  // Inside the modal loop, Next moves the selection to row 2 and OK accepts, so exec() returns
  // Accepted.
  console_test::ModalAnswer answer([](QWidget* modal) {
    auto* window = static_cast<THitDetailForm*>(modal);
    window->NextBut->click();
    window->OKBut->click();
  });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(form.FileLab->text(), QStringLiteral("/網頁.dll"));
}

}  // namespace

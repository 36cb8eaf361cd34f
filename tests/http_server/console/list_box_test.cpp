// The console's list boxes: the platform's sorted order and "the selected row" as the
// selection rather than Qt's current item.
#include "http_server/console/console_list_box.h"

#include <gtest/gtest.h>

#include <QListWidget>

namespace {

using Rows = std::vector<std::string>;

TEST(ConsoleListBox, SortedRowsFollowThePlatformOrder) {
  struct Case {
    const char* description;
    Rows added;
    Rows shown;
  } cases[] = {
      {"letters without regard to case, a later equal after its equals",
       {"b.exe", "ROOT.EXE", "a.dll", "Root.exe"},
       {"a.dll", "b.exe", "ROOT.EXE", "Root.exe"}},
      {"duplicates are kept", {"10.0.0.2", "10.0.0.1", "10.0.0.2"},
       {"10.0.0.1", "10.0.0.2", "10.0.0.2"}},
      {"bytes above 127 compare as unsigned, after ASCII", {"\xA4\xA4", "Z", "_"},
       {"Z", "_", "\xA4\xA4"}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh list, so rows from earlier cases cannot affect its order.
    QListWidget list;
    // Rows that are equal apart from case keep their order of arrival. "ROOT.EXE" came first, so
    // it stays ahead of "Root.exe".
    for (const std::string& row : c.added) console::AddSortedListRow(&list, row);
    EXPECT_EQ(console::ListRows(&list), c.shown) << c.description;
  }
}

TEST(ConsoleListBox, RowsAreReplacedAndFoundByTheirBytes) {
  QListWidget list;
  console::SetListRows(&list, {".HTM  - text/html  ", ".JPG  - image/jpeg"});
  console::AppendListRow(&list, ".TXT - text/plain");
  EXPECT_EQ(console::ListRows(&list),
            (Rows{".HTM  - text/html  ", ".JPG  - image/jpeg", ".TXT - text/plain"}));
  EXPECT_EQ(console::FindListRow(&list, ".JPG  - image/jpeg"), 1);
  // Rows are found by their exact bytes, blanks included. One blank fewer than the stored row
  // gives -1.
  EXPECT_EQ(console::FindListRow(&list, ".HTM - text/html"), -1);
  console::SetListRows(&list, {});
  EXPECT_EQ(list.count(), 0);
}

TEST(ConsoleListBox, TheSelectedRowIsTheSelectionNotTheCurrentItem) {
  QListWidget list;
  console::SetListRows(&list, {"a", "b", "c"});
  EXPECT_EQ(console::SelectedListRow(&list), -1);
  // NoUpdate moves the current item without selecting it. The later plain setCurrentRow both moves
  // and selects.
  list.setCurrentRow(1, QItemSelectionModel::NoUpdate);
  EXPECT_EQ(console::SelectedListRow(&list), -1) << "a current item alone is not selected";
  list.setCurrentRow(2);
  EXPECT_EQ(console::SelectedListRow(&list), 2);
  // Deleting the selected row leaves no row selected; the selection does not move to a neighbour.
  console::DeleteListRow(&list, 2);
  EXPECT_EQ(console::SelectedListRow(&list), -1) << "a deleted selected row leaves none";
  EXPECT_EQ(console::ListRows(&list), (Rows{"a", "b"}));
}

}  // namespace

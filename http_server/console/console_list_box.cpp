/*
 * Helpers that read, fill, search and edit a QListWidget whose rows hold bytes through
 * SetItemBytes and ItemBytes, so rows compare as exact byte strings rather than as shown text.
 */
#include "http_server/console/console_list_box.h"

#include <QListWidget>

#include "http_server/console/console_byte_text.h"
#include "platform/base/text.h"

namespace console {

std::vector<std::string> ListRows(const QListWidget* list) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(list->count()));
  for (int i = 0; i < list->count(); ++i) rows.push_back(ItemBytes(list->item(i)));
  return rows;
}

void SetListRows(QListWidget* list, const std::vector<std::string>& rows) {
  // Rows go in through AppendListRow in the given order and are never sorted again.
  list->clear();
  for (const std::string& row : rows) AppendListRow(list, row);
}

int AppendListRow(QListWidget* list, std::string_view row) {
  auto* item = new QListWidgetItem();
  SetItemBytes(item, row);
  list->addItem(item);
  return list->count() - 1;
}

int AddSortedListRow(QListWidget* list, std::string_view row) {
  int place = list->count();
  for (int i = 0; i < list->count(); ++i) {
    // The new row goes before the first row that compares strictly greater, so it lands after its
    // equals: adding "b" to a, B, c puts it at index 2.
    if (text::CompareText(row, ItemBytes(list->item(i))) < 0) {
      place = i;
      break;
    }
  }
  auto* item = new QListWidgetItem();
  SetItemBytes(item, row);
  list->insertItem(place, item);
  return place;
}

int FindListRow(const QListWidget* list, std::string_view row) {
  for (int i = 0; i < list->count(); ++i)
    if (ItemBytes(list->item(i)) == row) return i;
  return -1;
}

int SelectedListRow(const QListWidget* list) {
  // With several rows selected, the first in list order is answered.
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) return i;
  return -1;
}

void DeleteListRow(QListWidget* list, int index) {
  // Qt moves a deleted current row's selection to its neighbour; here the selection goes
  // with the row, so the current item is let go first.
  if (list->currentRow() == index)
    list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  delete list->takeItem(index);
}

}  // namespace console

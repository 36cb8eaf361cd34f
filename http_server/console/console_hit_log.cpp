#include "http_server/console/console_hit_log.h"

#include <QByteArray>
#include <QTreeWidget>
#include <algorithm>

#include "http_server/console/console_byte_text.h"

namespace console {

bool IsCentredHitColumn(int column) {
  return column == kHitCount || column == kHitRemoteAddr || column == kHitRequest ||
         column == kHitPathInfo;
}

void THitLogItem::SetCell(int column, std::string_view bytes) {
  setData(column, kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (column >= 0 && column < kHitColumnCount) decoded_[column] = false;
}

QVariant THitLogItem::data(int column, int role) const {
  if (role != Qt::DisplayRole || column < 0 || column >= kHitColumnCount)
    return QTreeWidgetItem::data(column, role);
  if (!decoded_[column]) {
    QByteArray bytes = QTreeWidgetItem::data(column, kBytesRole).toByteArray();
    // No character of a code page takes more than four bytes; a character cut at the end of
    // the prefix lies beyond the characters shown.
    const qsizetype prefix = std::min(bytes.size(), shownLength_ * 4 + 4);
    shown_[column] = ShowBytes(std::string_view(bytes.constData(), static_cast<size_t>(prefix)));
    decoded_[column] = true;
  }
  return shown_[column];
}

void DeleteHitLogRow(QTreeWidget* log, int index) {
  QTreeWidgetItem* row = log->topLevelItem(index);
  if (row == nullptr) return;
  if (log->currentItem() == row)
    log->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  delete log->takeTopLevelItem(index);
}

}  // namespace console

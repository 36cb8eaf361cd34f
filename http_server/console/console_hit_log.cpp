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
    const qsizetype prefix = std::min(bytes.size(), BytesForCharacters(shownLength_));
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

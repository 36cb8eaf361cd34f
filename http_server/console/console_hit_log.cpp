#include "http_server/console/console_hit_log.h"

#include <QTreeWidget>

namespace console {

bool IsCentredHitColumn(int column) {
  return column == kHitCount || column == kHitRemoteAddr || column == kHitRequest ||
         column == kHitPathInfo;
}

void DeleteHitLogRow(QTreeWidget* log, int index) {
  QTreeWidgetItem* row = log->topLevelItem(index);
  if (row == nullptr) return;
  if (log->currentItem() == row)
    log->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  delete log->takeTopLevelItem(index);
}

}  // namespace console

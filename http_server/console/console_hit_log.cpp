#include "http_server/console/console_hit_log.h"

#include <QTreeWidget>

namespace console {

void DeleteHitLogRow(QTreeWidget* log, int index) {
  QTreeWidgetItem* row = log->topLevelItem(index);
  if (row == nullptr) return;
  if (log->currentItem() == row)
    log->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  delete log->takeTopLevelItem(index);
}

}  // namespace console

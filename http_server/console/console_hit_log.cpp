/*
 * Hit-log rows keep each cell's raw bytes under kBytesRole and decode them on demand. The display
 * and edit roles get the whole text, and kShownTextRole gets a cached shortened text that SetCell
 * marks stale. Client columns and server columns use different decoders.
 */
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

bool IsClientHitColumn(int column) {
  return column == kHitRequest || column == kHitPathInfo || column == kHitData ||
         column == kHitHeaders;
}

namespace {

QString ShowCell(int column, const QByteArray& bytes, qsizetype size) {
  // A view of the first size bytes only, so a prefix decode never reads the rest.
  const std::string_view cell(bytes.constData(), static_cast<size_t>(size));
  return IsClientHitColumn(column) ? ShowClientBytes(cell) : ShowBytes(cell);
}

}  // namespace

QString ShownPrefix(const QString& text, qsizetype length) {
  if (text.size() <= length) return text;
  // One character gives way to the ellipsis: length 5 keeps 4 characters and "…"; a length of 0 or
  // less, with a non-empty text, gives "…" alone.
  qsizetype kept = std::max<qsizetype>(length - 1, 0);
  // Dropping a high surrogate left at the end keeps its pair whole, so the result may be one
  // character shorter.
  if (kept > 0 && text.at(kept - 1).isHighSurrogate()) --kept;
  return text.left(kept) + QChar(0x2026);
}

void THitLogItem::SetCell(int column, std::string_view bytes) {
  setData(column, kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Marks the cached shown text stale so that ShownText decodes the new bytes on its next call.
  if (column >= 0 && column < kHitColumnCount) decoded_[column] = false;
}

QVariant THitLogItem::data(int column, int role) const {
  const bool textRole = role == Qt::DisplayRole || role == Qt::EditRole || role == kShownTextRole;
  if (!textRole || column < 0 || column >= kHitColumnCount)
    return QTreeWidgetItem::data(column, role);
  const QVariant bytes = QTreeWidgetItem::data(column, kBytesRole);
  // A cell filled as text alone answers as any other item's cell does.
  if (!bytes.isValid()) return QTreeWidgetItem::data(column, role);
  if (role == kShownTextRole) return ShownText(column);
  const QByteArray whole = bytes.toByteArray();
  // Decodes every byte at every call; the whole text is never cached.
  return ShowCell(column, whole, whole.size());
}

QString THitLogItem::ShownText(int column) const {
  if (!decoded_[column]) {
    QByteArray bytes = QTreeWidgetItem::data(column, kBytesRole).toByteArray();
    // Bytes beyond the prefix hold more characters than a cell shows, so the decoded prefix
    // is then longer than shownLength_ and comes out cut and marked.
    const qsizetype prefix = std::min(bytes.size(), BytesForCharacters(shownLength_));
    shown_[column] = ShownPrefix(ShowCell(column, bytes, prefix), shownLength_);
    decoded_[column] = true;
  }
  return shown_[column];
}

void DeleteHitLogRow(QTreeWidget* log, int index) {
  QTreeWidgetItem* row = log->topLevelItem(index);
  if (row == nullptr) return;
  if (log->currentItem() == row)
    log->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  // takeTopLevelItem leaves the item to the caller, so it is deleted here.
  delete log->takeTopLevelItem(index);
}

}  // namespace console

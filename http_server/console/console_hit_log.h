// The columns of a hit-log row in the console's list view, in their order.
#pragma once

#include <QString>
#include <QTreeWidgetItem>
#include <array>
#include <string_view>

namespace console {

enum HitLogColumn : int {
  kHitTime = 0,
  kHitCount = 1,
  kHitRemoteAddr = 2,
  kHitRequest = 3,
  kHitPathInfo = 4,
  kHitData = 5,
  kHitHeaders = 6,
  kHitError = 7,
  kHitColumnCount = 8,
};

// The count, the remote address, the request and the path information stand centred in their
// columns, caption and cells alike; the other columns keep the view's own alignment.
bool IsCentredHitColumn(int column);

// The request, the path information, the data and the headers are bytes a client sent, shown
// as browsers write Big5; the other columns are the server's own texts in the ANSI code page.
bool IsClientHitColumn(int column);

}  // namespace console

class QTreeWidget;

namespace console {

// How many leading bytes of a byte text can hold its first length characters: no character of
// a code page takes more than four bytes, and a character cut at the end lies beyond them.
constexpr qsizetype BytesForCharacters(qsizetype length) { return length * 4 + 4; }

// The item data role of a hit-log cell's shown text (a QString): what the log's view lays out
// and measures, no longer than a cell ever shows. The display role, and so text(), gives the
// cell's whole text.
inline constexpr int kShownTextRole = Qt::UserRole + 2;

// A text as a cell shows it, at most length characters: the whole text when it is no longer,
// else its first length - 1 characters and "…", so that a cut text never looks whole. A
// character outside the basic plane is never split in two.
QString ShownPrefix(const QString& text, qsizetype length);

// A hit-log row that keeps each cell's bytes and decodes a cell's shown text only when the
// view first asks for it, from no more bytes than the cell can show: most rows of a busy log
// are never painted, and a request body may be many thousand bytes. The whole text of a cell
// is decoded from all its bytes each time it is asked for; the log's view never asks for it,
// and the hit detail window reads the bytes.
class THitLogItem : public QTreeWidgetItem {
 public:
  // shownLength: the most characters a cell of the row ever shows.
  explicit THitLogItem(qsizetype shownLength) : shownLength_(shownLength) {}
  void SetCell(int column, std::string_view bytes);
  QVariant data(int column, int role) const override;

 private:
  QString ShownText(int column) const;

  qsizetype shownLength_;
  // Decoded on first use; console thread only.
  mutable std::array<QString, kHitColumnCount> shown_;
  mutable std::array<bool, kHitColumnCount> decoded_{};
};

// Deletes one row of the hit log. A selected row that goes takes the selection with it (Qt
// would move it to a neighbour), so a window browsing the log sees no selected row.
void DeleteHitLogRow(QTreeWidget* log, int index);

}  // namespace console

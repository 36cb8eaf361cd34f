// The columns of a hit-log row in the console's list view, in their order.
#pragma once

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

}  // namespace console

class QTreeWidget;

namespace console {

// Deletes one row of the hit log. A selected row that goes takes the selection with it (Qt
// would move it to a neighbour), so a window browsing the log sees no selected row.
void DeleteHitLogRow(QTreeWidget* log, int index);

}  // namespace console

// List boxes of the console over QListWidget. Each row keeps its bytes (console_byte_text.h).
// A sorted list box keeps the platform's order itself (ASCII letters compared without regard
// to case, a new row after its equals) instead of Qt's locale-aware sorting, so the widget
// shows the order the settings files get. "The selected row" is the selection, never Qt's
// current item: when the selected row is deleted there is none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QListWidget;

namespace console {

std::vector<std::string> ListRows(const QListWidget* list);
// Replaces every row; a sorted list box keeps the order it is given.
void SetListRows(QListWidget* list, const std::vector<std::string>& rows);
// Appends at the end; answers the new row's index.
int AppendListRow(QListWidget* list, std::string_view row);
// Puts the row in its sorted place; answers its index.
int AddSortedListRow(QListWidget* list, std::string_view row);
// Index of the first row equal to row (exact bytes), -1 when none.
int FindListRow(const QListWidget* list, std::string_view row);
// Index of the selected row, -1 when no row is selected.
int SelectedListRow(const QListWidget* list);
void DeleteListRow(QListWidget* list, int index);

}  // namespace console

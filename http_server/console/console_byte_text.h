// How the console shows the server's byte texts and takes typed texts back. Texts of the
// console and the settings (list rows, errors, the server's name) are in the ANSI code page;
// bytes a client sent (requests, path information, data, headers) are read as the extension
// reads a client's file name: as UTF-8 when they are valid UTF-8 (curl, scripts and UTF-8
// pages send that), else as browsers write Big5 from the Big5 pages. Both are decoded with the
// platform's own code page helper, never Qt's converters, so the console reads them exactly
// as the server does. A widget keeps the original bytes of what it shows beside the display text,
// so nothing is lost by a round trip through a QString.
#pragma once

#include <QString>
#include <Qt>
#include <string>
#include <string_view>

class QListWidgetItem;
class QTreeWidgetItem;

namespace console {

// The item data role that holds a row's or cell's original bytes (a QByteArray).
inline constexpr int kBytesRole = Qt::UserRole + 1;

// ANSI bytes as display text; a byte that does not decode shows as U+FFFD.
QString ShowBytes(std::string_view ansi);
// As ShowBytes, with CR LF and lone CR turned into line breaks for a memo.
QString ShowLines(std::string_view ansi);
// Bytes a client sent as display text: valid UTF-8 as it is, anything else read as browsers
// write Big5, where a byte that does not decode shows as U+FFFD, once for each byte of a pair
// that has no character.
QString ShowClientBytes(std::string_view bytes);
// As ShowClientBytes, with line breaks as ShowLines makes them.
QString ShowClientLines(std::string_view bytes);
// A text typed in the console as ANSI bytes; a character the code page lacks becomes "?".
std::string TypedBytes(const QString& typed);
// A typed or chosen file name: its UTF-8 bytes, as the file system takes them.
std::string FileNameBytes(const QString& fileName);
// A file-system path as display text.
QString ShowFileName(std::string_view fileName);

// List rows and hit-log cells that carry their bytes. Reading falls back to the typed form of
// the display text when an item was filled without bytes.
void SetItemBytes(QListWidgetItem* item, std::string_view bytes);
std::string ItemBytes(const QListWidgetItem* item);
void SetCellBytes(QTreeWidgetItem* item, int column, std::string_view bytes);
std::string CellBytes(const QTreeWidgetItem* item, int column);

}  // namespace console

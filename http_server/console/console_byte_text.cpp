/*
 * Converts between the server's byte texts and Qt strings for the console, always by way of UTF-8:
 * ANSI and client bytes are first made UTF-8 by the platform's code page helpers and then decoded
 * by Qt, while typed text takes the reverse path. Rows and cells store their original bytes under
 * kBytesRole beside the shown text, and reading prefers those bytes, re-encoding the display text
 * only when none were stored.
 */
#include "http_server/console/console_byte_text.h"

#include <QByteArray>
#include <QListWidgetItem>
#include <QTreeWidgetItem>

#include "platform/base/code_page.h"
#include "platform/base/text.h"

namespace console {
namespace {

QByteArray ToByteArray(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromByteArray(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString FromUtf8(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// CR LF and a lone CR as the line breaks of a memo.
std::string WithLineBreaks(std::string_view bytes) {
  // CR LF is replaced first: "a\r\nb" becomes "a\nb", whereas replacing lone CR first would give
  // "a\n\nb", two breaks.
  return text::ReplaceAll(text::ReplaceAll(bytes, "\r\n", "\n"), "\r", "\n");
}

}  // namespace

QString ShowBytes(std::string_view ansi) { return FromUtf8(platform::Utf8FromAnsi(ansi)); }

QString ShowLines(std::string_view ansi) { return ShowBytes(WithLineBreaks(ansi)); }

QString ShowClientBytes(std::string_view bytes) {
  return FromUtf8(platform::Utf8FromUtf8OrBig5(bytes, "\xEF\xBF\xBD"));
}

QString ShowClientLines(std::string_view bytes) { return ShowClientBytes(WithLineBreaks(bytes)); }

std::string TypedBytes(const QString& typed) {
  return platform::AnsiFromUtf8(FromByteArray(typed.toUtf8()));
}

std::string FileNameBytes(const QString& fileName) { return FromByteArray(fileName.toUtf8()); }

// File names skip the code page helpers; their bytes are read straight as UTF-8.
QString ShowFileName(std::string_view fileName) {
  return QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
}

void SetItemBytes(QListWidgetItem* item, std::string_view bytes) {
  item->setText(ShowBytes(bytes));
  item->setData(kBytesRole, ToByteArray(bytes));
}

std::string ItemBytes(const QListWidgetItem* item) {
  QVariant bytes = item->data(kBytesRole);
  return bytes.isValid() ? FromByteArray(bytes.toByteArray()) : TypedBytes(item->text());
}

void SetCellBytes(QTreeWidgetItem* item, int column, std::string_view bytes) {
  item->setText(column, ShowBytes(bytes));
  item->setData(column, kBytesRole, ToByteArray(bytes));
}

std::string CellBytes(const QTreeWidgetItem* item, int column) {
  QVariant bytes = item->data(column, kBytesRole);
  return bytes.isValid() ? FromByteArray(bytes.toByteArray()) : TypedBytes(item->text(column));
}

}  // namespace console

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

}  // namespace

QString ShowBytes(std::string_view ansi) {
  std::string utf8 = platform::Utf8FromAnsi(ansi);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ShowLines(std::string_view ansi) {
  std::string lines = text::ReplaceAll(text::ReplaceAll(ansi, "\r\n", "\n"), "\r", "\n");
  return ShowBytes(lines);
}

std::string TypedBytes(const QString& typed) {
  return platform::AnsiFromUtf8(FromByteArray(typed.toUtf8()));
}

std::string FileNameBytes(const QString& fileName) { return FromByteArray(fileName.toUtf8()); }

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

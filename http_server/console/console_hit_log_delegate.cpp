#include "http_server/console/console_hit_log_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "http_server/console/console_byte_text.h"
#include "http_server/console/console_hit_log.h"

namespace console {

int THitLogRowDelegate::OneLineHeight(const QStyleOptionViewItem& option) const {
  if (oneLineHeight_ >= 0 && measuredFont_ == option.font) return oneLineHeight_;
  QStyleOptionViewItem line = option;
  line.text = QStringLiteral("0");
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  oneLineHeight_ = style->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), widget).height();
  measuredFont_ = option.font;
  return oneLineHeight_;
}

namespace {

// The length of the longest line of a text whose lines end at the separator.
template <typename Text, typename Char>
qsizetype LongestLine(const Text& text, Char separator) {
  qsizetype longest = 0;
  qsizetype lineStart = 0;
  while (lineStart <= text.size()) {
    qsizetype lineEnd = text.indexOf(separator, lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    longest = std::max(longest, lineEnd - lineStart);
    lineStart = lineEnd + 1;
  }
  return longest;
}

// The first length characters of the text; a character outside the basic plane is never
// split in two.
QString Prefix(const QString& text, qsizetype length) {
  if (text.size() <= length) return text;
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

}  // namespace

QSize THitLogRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  // The log measures its first row at every layout, and a busy log has a new first row for
  // every hit: a cell that keeps its bytes is measured from them, so that its text is neither
  // decoded nor shaped for it. Its font and features come from the style option as usual.
  const QVariant bytes = index.data(kBytesRole);
  QStyleOptionViewItem cell = option;
  qsizetype longestLine = 0;
  if (bytes.isValid()) {
    cell.index = index;
    cell.features |= QStyleOptionViewItem::HasDisplay;
    if (QVariant font = index.data(Qt::FontRole); font.isValid())
      cell.font = qvariant_cast<QFont>(font).resolve(cell.font);
    QByteArray shown = bytes.toByteArray();
    shown.truncate(BytesForCharacters(kShownCellLength));
    longestLine = std::min(LongestLine(shown, '\n'), kShownCellLength);
  } else {
    initStyleOption(&cell, index);
    longestLine = LongestLine(cell.text, QChar(QChar::LineSeparator));
  }
  // The width is estimated from the longest line, without shaping the text.
  const int charWidth = QFontMetrics(cell.font).averageCharWidth();
  int width = static_cast<int>(longestLine + 2) * charWidth;
  return {width, OneLineHeight(cell)};
}

QString THitLogRowDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  if (value.userType() != QMetaType::QString)
    return QStyledItemDelegate::displayText(value, locale);
  return QStyledItemDelegate::displayText(Prefix(value.toString(), kShownCellLength), locale);
}

void THitLogRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const int width = option->rect.width();
  if (width <= 0) return;  // measured, not painted
  option->text = Prefix(option->text, width / kNarrowestCharPixels + 4);
}

THitLogHeader::THitLogHeader(QHeaderView* present)
    : QHeaderView(present->orientation(), present->parentWidget()) {
  setSectionsMovable(present->sectionsMovable());
  setSectionsClickable(present->sectionsClickable());
  setStretchLastSection(present->stretchLastSection());
  setDefaultAlignment(present->defaultAlignment());
  setSortIndicatorShown(present->isSortIndicatorShown());
  // Moving or resizing a column changes the header's width, so it is measured again.
  connect(this, &QHeaderView::sectionResized, this, [this] { measured_ = QSize(); });
  connect(this, &QHeaderView::sectionCountChanged, this, [this] { measured_ = QSize(); });
}

QSize THitLogHeader::sizeHint() const {
  if (!measured_.isValid()) measured_ = QHeaderView::sizeHint();
  return measured_;
}

}  // namespace console

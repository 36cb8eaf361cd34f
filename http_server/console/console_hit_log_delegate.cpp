#include "http_server/console/console_hit_log_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>
#include <algorithm>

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

QSize THitLogRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // The width is estimated from the longest line, without shaping the text.
  qsizetype longestLine = 0;
  qsizetype lineStart = 0;
  while (lineStart <= cell.text.size()) {
    qsizetype lineEnd = cell.text.indexOf(QChar(QChar::LineSeparator), lineStart);
    if (lineEnd < 0) lineEnd = cell.text.size();
    longestLine = std::max(longestLine, lineEnd - lineStart);
    lineStart = lineEnd + 1;
  }
  const int charWidth = QFontMetrics(cell.font).averageCharWidth();
  int width = static_cast<int>(longestLine + 2) * charWidth;
  return {width, OneLineHeight(cell)};
}

namespace {

// The first length characters of the text; a character outside the basic plane is never
// split in two.
QString Prefix(const QString& text, qsizetype length) {
  if (text.size() <= length) return text;
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

}  // namespace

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

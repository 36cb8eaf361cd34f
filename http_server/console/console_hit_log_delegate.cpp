#include "http_server/console/console_hit_log_delegate.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>
#include <algorithm>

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

// The length of the longest line of a shown text, in characters.
qsizetype LongestLine(const QString& text) {
  const QChar separator(QChar::LineSeparator);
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

}  // namespace

void THitLogRowDelegate::InitShownOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  const QVariant shown = index.data(kShownTextRole);
  if (!shown.isValid()) {
    QStyledItemDelegate::initStyleOption(option, index);
    return;
  }
  // Filled as QStyledItemDelegate fills it, with the shown text in place of the display role,
  // which would decode every byte of the cell at each paint. A hit-log cell holds text alone:
  // no check box and no icon.
  option->index = index;
  if (QVariant font = index.data(Qt::FontRole); font.isValid()) {
    option->font = qvariant_cast<QFont>(font).resolve(option->font);
    option->fontMetrics = QFontMetrics(option->font);
  }
  if (QVariant alignment = index.data(Qt::TextAlignmentRole); alignment.isValid())
    option->displayAlignment = Qt::Alignment::fromInt(alignment.toInt());
  if (QVariant foreground = index.data(Qt::ForegroundRole); foreground.canConvert<QBrush>())
    option->palette.setBrush(QPalette::Text, qvariant_cast<QBrush>(foreground));
  option->features |= QStyleOptionViewItem::HasDisplay;
  option->text = displayText(shown, option->locale);
  option->backgroundBrush = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
  option->styleObject = nullptr;
}

QSize THitLogRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  // The log measures its first row at every layout, and a busy log has a new first row for
  // every hit: a cell is measured from its shown text, which the row decodes once from a
  // bounded prefix of its bytes, and the width is estimated from the characters of the
  // longest line, without shaping the text.
  QStyleOptionViewItem cell = option;
  InitShownOption(&cell, index);
  const qsizetype longestLine = LongestLine(cell.text);
  const int charWidth = QFontMetrics(cell.font).averageCharWidth();
  int width = static_cast<int>(longestLine + 2) * charWidth;
  return {width, OneLineHeight(cell)};
}

QString THitLogRowDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  if (value.userType() != QMetaType::QString)
    return QStyledItemDelegate::displayText(value, locale);
  return QStyledItemDelegate::displayText(ShownPrefix(value.toString(), kShownCellLength), locale);
}

void THitLogRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  InitShownOption(option, index);
  const int width = option->rect.width();
  if (width <= 0) return;  // measured, not painted
  option->text = ShownPrefix(option->text, width / kNarrowestCharPixels + 4);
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

// Paints the hit log's rows one text line high, as a report view shows them, whatever the
// row's texts hold. The tree view measures a row of the log each time it lays the log out,
// which it does for every added row; measuring the first row's request and header texts
// line by line was most of what a logged hit cost the console thread.
//
// A cell shows one line, so no more of its text than fits the widest column can ever be seen;
// the delegate hands the style only a prefix of that length, ending in "…" where it cuts the
// text. A request body in the data column may be many thousands of characters, and laying all
// of them out (with font fallback for every rare character) on each paint cost the console
// thread more than the rest of the hit. A hit-log cell is laid out and measured from its shown
// text (kShownTextRole), never from its display role, which decodes the whole text; the row
// keeps all of a cell's bytes for the hit detail window.
#pragma once

#include <QFont>
#include <QHeaderView>
#include <QSize>
#include <QStyledItemDelegate>

namespace console {

class THitLogRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The most characters of a cell's text that are measured, elided or painted: wider than
  // any column of the window can be made on a screen.
  static constexpr qsizetype kShownCellLength = 512;
  // No character that a cell shows is narrower than this: a cell of w pixels shows at most
  // w / kNarrowestCharPixels of them, so a text cut to a few more loses nothing that could
  // be seen but the end that "…" stands for.
  static constexpr int kNarrowestCharPixels = 2;

  // Measures the characters of the cell's shown text, without shaping it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The text shown of a cell's value: at most kShownCellLength characters, a cut text ending
  // in "…".
  QString displayText(const QVariant& value, const QLocale& locale) const override;

 protected:
  // For a paint, the shown text is cut further, to what could fill the cell's width.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  // The option of a cell with its shown text, whatever the cell's width. It repeats the part
  // of QStyledItemDelegate::initStyleOption that a cell of text alone needs (font, alignment,
  // colours, text): Qt's own takes the text from the display role, which decodes every byte
  // of the cell, and cannot be told to take another role; calling it and replacing the text
  // afterwards would still pay for that decoding at every paint and measure.
  void InitShownOption(QStyleOptionViewItem* option, const QModelIndex& index) const;
  int OneLineHeight(const QStyleOptionViewItem& option) const;

  mutable QFont measuredFont_;
  mutable int oneLineHeight_ = -1;
};

// The hit log's header, which measures its captions once: the tree view asks for the
// header's size each time it lays the log out, and the captions never change.
class THitLogHeader : public QHeaderView {
 public:
  // Takes over the behaviour of the view's present header; the caller then sets it.
  explicit THitLogHeader(QHeaderView* present);

  QSize sizeHint() const override;

 private:
  mutable QSize measured_;
};

}  // namespace console

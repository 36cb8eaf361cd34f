// The hit detail window: one row of the hit log at a time, with stepping to the next and the
// previous row and an offer to put the row's remote address on the blocked-address list box.
// It is created hidden at start and reused for every showing; the console sets LogView to its
// hit log before each one.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class THitDetailForm : public QDialog {
 public:
  explicit THitDetailForm(QWidget* parent = nullptr);

  // The list view whose selected row the window shows.
  QTreeWidget* LogView = nullptr;
  // The main window's blocked-address list box, which "Add To Haker List" fills.
  QListWidget* HakerList = nullptr;

  // Shows the selected row of LogView; with none, the window keeps what it shows.
  void FormShow();
  void NextButClick();
  void BackButClick();
  void Button1Click();

  QLineEdit* TimeLab = nullptr;
  QLineEdit* HitLab = nullptr;
  QLineEdit* RemoteLab = nullptr;
  QLineEdit* FileLab = nullptr;
  QPlainTextEdit* DataMemo = nullptr;
  QPlainTextEdit* HeaderMemo = nullptr;
  QLabel* ErrorLab = nullptr;
  QPushButton* OKBut = nullptr;
  QPushButton* NextBut = nullptr;
  QPushButton* BackBut = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  QTreeWidgetItem* SelectedLogRow() const;
  // Moves the selection by step rows when the selected row has a neighbour that way, then
  // refreshes; does nothing without a selected row.
  void StepSelection(int step);
};

/*
 * Shows one hit-log row in a fixed-size dialog. FormShow reads the selected row of LogView cell by
 * cell and fills the boxes, Back and Next move that selection by one row and refresh, and the add
 * button copies the remote address into HakerList. LogView and HakerList are set from outside;
 * when either is null, the parts that need it do nothing. Every showing centres the window,
 * refreshes it and puts focus on OK.
 */
#include "http_server/console/hit_detail_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "http_server/console/console_byte_text.h"
#include "http_server/console/console_hit_log.h"
#include "http_server/console/console_list_box.h"
#include "http_server/console/console_window_look.h"
#include "platform/base/text.h"

namespace {

QLabel* FieldCaption(const char* caption, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QLineEdit* FieldEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QPlainTextEdit* FieldMemo(const char* name, QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  // The memos only display the request's data and headers; the window writes them, and the user
  // cannot.
  memo->setReadOnly(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // With autoDefault off for every button, focus changes never take the default away from OK,
  // which is made the default below.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

THitDetailForm::THitDetailForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("HitDetailForm"));
  setWindowTitle(QStringLiteral("Hit Detail"));
  console::UseConsoleFont(this);
  BuildControls();
  // setFixedSize, together with the fixed-size hint in the window flags, keeps the user from
  // resizing the window.
  setFixedSize(645, 497);
}

void THitDetailForm::BuildControls() {
  TimeLab = FieldEdit("TimeLab", this);
  HitLab = FieldEdit("HitLab", this);
  RemoteLab = FieldEdit("RemoteLab", this);
  FileLab = FieldEdit("FileLab", this);
  DataMemo = FieldMemo("DataMemo", this);
  HeaderMemo = FieldMemo("HeaderMemo", this);
  ErrorLab = new QLabel(QStringLiteral("ErrorLab"), this);
  ErrorLab->setObjectName(QStringLiteral("ErrorLab"));
  Button1 = Button("Button1", "Add To Haker List", this);
  BackBut = Button("BackBut", "&Back", this);
  NextBut = Button("NextBut", "&Next", this);
  OKBut = Button("OKBut", "OK", this);
  OKBut->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(FieldCaption("Time:", this), 0, 0);
  grid->addWidget(TimeLab, 0, 1);
  grid->addWidget(FieldCaption("Hit:", this), 0, 2);
  grid->addWidget(HitLab, 0, 3);
  grid->addWidget(FieldCaption("Remote Host:", this), 1, 0);
  grid->addWidget(RemoteLab, 1, 1);
  grid->addWidget(Button1, 1, 2, 1, 2);
  grid->addWidget(FieldCaption("File:", this), 2, 0);
  grid->addWidget(FileLab, 2, 1, 1, 3);
  grid->addWidget(FieldCaption("Data:", this), 3, 0, Qt::AlignTop | Qt::AlignRight);
  grid->addWidget(DataMemo, 3, 1, 1, 3);
  grid->addWidget(FieldCaption("Headers:", this), 4, 0, Qt::AlignTop | Qt::AlignRight);
  grid->addWidget(HeaderMemo, 4, 1, 1, 3);
  grid->addWidget(FieldCaption("Error:", this), 5, 0);
  grid->addWidget(ErrorLab, 5, 1, 1, 3);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(BackBut);
  buttons->addWidget(NextBut);
  buttons->addStretch();
  buttons->addWidget(OKBut);
  grid->addLayout(buttons, 6, 0, 1, 4);
  // Only the two memo rows grow with spare height, and column 1 takes twice the spare width of
  // column 3.
  grid->setRowStretch(3, 1);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 1);

  connect(OKBut, &QPushButton::clicked, this, &QDialog::accept);
  connect(NextBut, &QPushButton::clicked, this, [this] { NextButClick(); });
  connect(BackBut, &QPushButton::clicked, this, [this] { BackButClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void THitDetailForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  console::CentreOnScreen(this);
  // Its text in the form never shows: the error column is not part of the detail.
  ErrorLab->clear();
  FormShow();
  // Focus goes to OK after the refresh, so Enter closes the window at once.
  OKBut->setFocus();
}

QTreeWidgetItem* THitDetailForm::SelectedLogRow() const {
  if (LogView == nullptr) return nullptr;
  const QList<QTreeWidgetItem*> selected = LogView->selectedItems();
  // When several rows are selected, the first one in the list that selectedItems returns is the
  // one shown.
  return selected.isEmpty() ? nullptr : selected.first();
}

void THitDetailForm::FormShow() {
  const QTreeWidgetItem* row = SelectedLogRow();
  if (row == nullptr) return;
  using namespace console;
  // Cells are read as bytes. The request, data and headers go through the client-text conversions,
  // and the two memos get the line form.
  TimeLab->setText(ShowBytes(CellBytes(row, kHitTime)));
  HitLab->setText(ShowBytes(CellBytes(row, kHitCount)));
  RemoteLab->setText(ShowBytes(CellBytes(row, kHitRemoteAddr)));
  FileLab->setText(ShowClientBytes(CellBytes(row, kHitRequest)));
  DataMemo->setPlainText(ShowClientLines(CellBytes(row, kHitData)));
  HeaderMemo->setPlainText(ShowClientLines(CellBytes(row, kHitHeaders)));
  ErrorLab->clear();
}

void THitDetailForm::StepSelection(int step) {
  QTreeWidgetItem* row = SelectedLogRow();
  if (row == nullptr) return;
  // Example: with 10 rows and row 9 selected, Next gives target 10, which is out of range, so the
  // selection stays and only the refresh runs; Back from row 0 gives -1 and behaves the same way.
  int target = LogView->indexOfTopLevelItem(row) + step;
  if (target >= 0 && target < LogView->topLevelItemCount()) {
    QTreeWidgetItem* next = LogView->topLevelItem(target);
    // ClearAndSelect with Rows leaves only this row selected, so SelectedLogRow finds it during
    // the refresh below.
    LogView->setCurrentItem(next, 0,
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolling keeps the newly shown row visible in the log view.
    LogView->scrollToItem(next);
  }
  FormShow();
}

void THitDetailForm::NextButClick() { StepSelection(+1); }

void THitDetailForm::BackButClick() { StepSelection(-1); }

void THitDetailForm::Button1Click() {
  std::string address = console::TypedBytes(RemoteLab->text());
  // The remote address box is editable, so the address added is whatever the box holds at the
  // click.
  if (text::IsBlank(address) || HakerList == nullptr) return;
  // No test for duplicates: the list box shows what the user added, as often as added.
  console::AddSortedListRow(HakerList, address);
}

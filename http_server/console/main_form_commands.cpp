// The command handlers of the main window: the main page and maintenance mode, the blocked
// addresses, the hacker file names, the supported types, the admitted addresses and the tool
// windows. Every handler runs on the console thread; what the listener and the workers read is
// changed through the server state, under its one lock. Questions and modal windows run a
// nested event loop, so the window updates that workers hand over still run while they are
// open; a handler re-reads what it needs after a question.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "http_server/console/about_box.h"
#include "http_server/console/console_byte_text.h"
#include "http_server/console/console_click_watcher.h"
#include "http_server/console/console_commands.h"
#include "http_server/console/console_list_box.h"
#include "http_server/console/console_upper_case_validator.h"
#include "http_server/console/encrypt_tool_form.h"
#include "http_server/console/hit_detail_form.h"
#include "http_server/console/main_form.h"
#include "http_server/core/settings_files.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace {

platform::StringList ListOf(const std::vector<std::string>& rows) {
  platform::StringList list;
  for (const std::string& row : rows) list.Add(row);
  return list;
}

}  // namespace

// The parts of the command controls that the layout leaves open: presets, the upper-case
// entry, the clickable address, the chooser, and every handler's connection.
void TMainForm::SetUpCommands() {
  for (const console::TFileTypePreset& preset : console::FileTypePresets()) {
    cbFileEXT->addItem(QString::fromLatin1(preset.ext));
    cbFileDesc->addItem(QString::fromLatin1(preset.desc));
  }
  cbFileEXT->setCurrentIndex(-1);
  cbFileDesc->setCurrentIndex(-1);
  EdAddNewHakerFile->setValidator(new TUpperCaseValidator(EdAddNewHakerFile));

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setNameFilter(QString::fromLatin1(console::kMainPageFilter));
  // The platform's filters match file names without regard to letter case.
  OpenDialog1->setFilter(OpenDialog1->filter() & ~QDir::CaseSensitive);

  ConnectCommands();
}

void TMainForm::ConnectCommands() {
  auto* addressClicks = new TClickWatcher(ServerAddress);
  addressClicks->OnClick = [this] { ServerAddressClick(); };
  addressClicks->OnDblClick = [this] { ServerAddressDblClick(); };
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(PathInfoOptions1, &QAction::triggered, this, [this] { PathInfoOptionsClick(); });
  connect(AboutThisApplication1, &QAction::triggered, this,
          [this] { AboutThisApplication1Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  // A preset chosen from the list selects it; text typed by the user selects none, although
  // Qt keeps the old index.
  connect(cbFileEXT, &QComboBox::activated, this, [this](int index) {
    cbFileEXTPreset_ = index;
    cbFileEXTChange();
  });
  connect(cbFileEXT->lineEdit(), &QLineEdit::textEdited, this, [this] {
    cbFileEXTPreset_ = -1;
    cbFileEXTChange();
  });
  connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
  connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
  connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
  connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
  // Runs after the box has changed its tick.
  connect(chk_IntoMaintain, &QCheckBox::clicked, this, [this] { chk_IntoMaintainClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // "Copy Log to Clip&board" and the PHP tab have no action.
}

namespace {

template <typename Window>
Window* ChildWindow(QObject* owner) {
  for (QObject* child : owner->children())
    if (auto* window = dynamic_cast<Window*>(child)) return window;
  return new Window(static_cast<QWidget*>(owner));
}

}  // namespace

THitDetailForm* TMainForm::HitDetailForm() { return ChildWindow<THitDetailForm>(this); }

TfAboutBox* TMainForm::fAboutBox() { return ChildWindow<TfAboutBox>(this); }

bool TMainForm::Ask(const std::string& question) {
  return bridge_.ShowMessage(platform::MessageKind::kConfirmation, question,
                             platform::MessageButtons::kYesNo) == platform::MessageAnswer::kYes;
}

void TMainForm::ShowError(const std::exception& error) {
  bridge_.ShowMessage(platform::MessageKind::kError, platform::DescribeException(error).message,
                      platform::MessageButtons::kOk);
}

bool TMainForm::WriteSettingsFile(const char* fileName, const platform::StringList& lines) {
  try {
    lines.SaveToFile(server_->State().AppDir() + fileName);
    return true;
  } catch (const std::exception& e) {
    ShowError(e);
    return false;
  }
}

bool TMainForm::SupportTypeExists(const std::string& ext) const {
  return console::SupportTypeExists(console::ListRows(SupportFileList), ext);
}

bool TMainForm::HakerFileExists(const std::string& name) const {
  return console::HakerFileExists(console::ListRows(HakerFileList), name);
}

void TMainForm::ServerAddressClick() {
  std::string mainPage = console::FileNameBytes(EdMainPageFile->text());
  if (mainPage.empty()) return;
  server_->State().SetMainPagePath(mainPage);
  bridge_.OpenAddress(console::MainPageAddress(console::TypedBytes(EdHttpPort->text()), mainPage));
}

void TMainForm::ServerAddressDblClick() {
  QApplication::clipboard()->setText(ServerAddress->text());
}

void TMainForm::ListView1DblClick() {
  if (ListView1->selectedItems().isEmpty()) return;
  THitDetailForm* detail = HitDetailForm();
  detail->LogView = ListView1;
  detail->HakerList = HakerList;
  detail->exec();
}

void TMainForm::SpeedButton1Click() {
  OpenDialog1->setDirectory(console::ShowFileName(server_->State().AppDir()));
  OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().value(0));
  if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) return;
  std::string chosen = console::FileNameBytes(OpenDialog1->selectedFiles().first());
  EdMainPageFile->setText(console::ShowFileName(chosen));
  server_->State().SetMainPagePath(text::fs_path::ExtractFileName(chosen));
  text::fs_path::SetCurrentDir(text::fs_path::ExtractFilePath(chosen));
}

void TMainForm::BitBtn1Click() {
  http_server::THttpPortOptions options;
  options.HttpPort = console::TypedBytes(EdHttpPort->text());
  options.EncryptPathInfo = chkIsEncryptPathInfo->isChecked();
  options.ServerMainPage = console::FileNameBytes(EdMainPageFile->text());
  options.CustIPFilter = chk_IPFilter->isChecked();
  if (!WriteSettingsFile(http_server::kHttpPortFile,
                         http_server::HttpPortLines(options, StrEncryptor1)))
    return;
  if (chkCustIPList->count() == 0) return;
  WriteSettingsFile(http_server::kFilterIPFile, ListOf(console::ListRows(chkCustIPList)));
}

void TMainForm::PathInfoOptionsClick() {
  // A fresh window for every use, destroyed when it closes.
  auto tool = std::make_unique<TfEncryptTool>();
  tool->exec();
}

void TMainForm::AboutThisApplication1Click() { fAboutBox()->exec(); }

void TMainForm::BitBtn3Click() {
  int selected = console::SelectedListRow(HakerList);
  if (selected < 0) return;
  std::string address = console::ItemBytes(HakerList->item(selected));
  if (!Ask(console::DeleteRemoteHostQuestion(address))) return;
  // Workers may have refilled the list box while the question was open.
  int row = console::FindListRow(HakerList, address);
  if (row >= 0) console::DeleteListRow(HakerList, row);
  server_->State().RemoveHakerAddr(address);
}

// An empty list box is saved too, as an empty file: otherwise the last blocked address could
// never be unblocked, since the next start would load it again.
void TMainForm::BitBtn4Click() {
  if (!WriteSettingsFile(http_server::kHakerListFile, ListOf(console::ListRows(HakerList)))) return;
  try {
    platform::StringList saved;
    saved.LoadFromFile(server_->State().AppDir() + http_server::kHakerListFile);
    server_->State().SetHakerAddrList(std::move(saved));
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TMainForm::cbFileEXTChange() {
  if (cbFileEXTPreset_ >= 0 && cbFileEXTPreset_ < cbFileDesc->count())
    cbFileDesc->setCurrentIndex(cbFileEXTPreset_);
}

void TMainForm::PublishSupportTypes() {
  platform::StringList rows = ListOf(console::ListRows(SupportFileList));
  if (WriteSettingsFile(http_server::kSupportFilesFile, rows))
    server_->State().SetSupportTypes(std::move(rows));
}

void TMainForm::PublishHakerFileNames() {
  platform::StringList rows = ListOf(console::ListRows(HakerFileList));
  if (WriteSettingsFile(http_server::kHakerFileListFile, rows))
    server_->State().SetHakerFileNames(std::move(rows));
}

void TMainForm::BitBtn9Click() {
  std::optional<std::string> row = console::NewSupportTypeRow(
      console::TypedBytes(cbFileEXT->currentText()), console::TypedBytes(cbFileDesc->currentText()),
      console::ListRows(SupportFileList));
  if (!row) return;
  console::AppendListRow(SupportFileList, *row);
  PublishSupportTypes();
}

bool TMainForm::RemoveSelectedRowAsked(QListWidget* list) {
  int selected = console::SelectedListRow(list);
  if (selected < 0) return false;
  if (!Ask(console::DeleteItemQuestion(console::ItemBytes(list->item(selected))))) return false;
  selected = console::SelectedListRow(list);
  if (selected < 0) return false;
  console::DeleteListRow(list, selected);
  return true;
}

void TMainForm::BitBtn8Click() {
  if (RemoveSelectedRowAsked(SupportFileList)) PublishSupportTypes();
}

void TMainForm::BitBtn6Click() {
  std::optional<std::string> name = console::NewHakerFileName(
      console::TypedBytes(EdAddNewHakerFile->text()), console::ListRows(HakerFileList));
  if (!name) return;
  console::AddSortedListRow(HakerFileList, *name);
  PublishHakerFileNames();
}

void TMainForm::BitBtn7Click() {
  if (RemoveSelectedRowAsked(HakerFileList)) PublishHakerFileNames();
}

void TMainForm::chk_IntoMaintainClick() {
  http_server::TServerState& state = server_->State();
  if (chk_IntoMaintain->isChecked()) {
    // The main page is parked in the box's tooltip while the server is in maintenance.
    chk_IntoMaintain->setToolTip(EdMainPageFile->text());
    EdMainPageFile->clear();
    state.SetMainPagePath(std::string());
  } else {
    QString parked = chk_IntoMaintain->toolTip();
    EdMainPageFile->setText(parked);
    state.SetMainPagePath(console::FileNameBytes(parked));
    chk_IntoMaintain->setToolTip(QString());
  }
}

void TMainForm::BitBtn2Click() {
  if (EdIPAddress->text().isEmpty()) return;
  auto* item = new QListWidgetItem();
  console::SetItemBytes(item, console::TypedBytes(EdIPAddress->text()));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  chkCustIPList->addItem(item);
  EdIPAddress->clear();
}

/*
 * Builds the console's main window: a top panel of server figures and options, five tabs (hit log,
 * blocked addresses and file names, offered file types, admitted addresses, PHP settings), an
 * error box and a menu. The constructor creates the server core with this window as its receiver,
 * then the startup object. FormCreate uses the startup object to fill controls_, and ShowControls
 * copies those values into the widgets. Only after that are the shared controls connected, so the
 * first fill publishes nothing. FormDestroy copies the two hand-edited lists back into controls_
 * before the startup object shuts down.
 */
#include "http_server/console/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "http_server/console/console_byte_text.h"
#include "http_server/console/console_hit_log.h"
#include "http_server/console/console_hit_log_delegate.h"
#include "http_server/console/console_list_box.h"
#include "http_server/console/console_paint_throttle.h"
#include "http_server/console/console_preset_box.h"
#include "http_server/console/console_window_look.h"
#include "http_server/core/hit_log.h"
#include "platform/base/date_time.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace {

// The captions are UTF-8 source text, so they are read as UTF-8 rather than Latin-1.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The rows in the order a sorted string list keeps them (equal rows in their order): one sort,
// not one insertion a row, so a long blocked list costs n log n each time it changes.
std::vector<std::string> SortedRows(std::vector<std::string> rows) {
  // stable_sort keeps duplicates in their given order, and CompareText decides the order of the
  // rows; the lambda turns its three-way result into a less-than test.
  std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return text::CompareText(a, b) < 0;
  });
  return rows;
}

QPushButton* NamedButton(const char* name, const char* caption) {
  auto* button = new QPushButton(Utf8(caption));
  button->setObjectName(name);
  return button;
}

}  // namespace

QString ErrorLineShown(const QString& line) {
  // Lines no longer than kLongestErrorLine UTF-16 units come back unchanged.
  if (line.size() <= kLongestErrorLine) return line;
  const QString ellipsis = QStringLiteral("...");
  // The result is kLongestErrorLine units long with the ellipsis, or one unit shorter when a
  // surrogate pair would be split. With a limit of 10, a 15-unit line keeps units 0 to 6 and adds
  // the three dots, or keeps only units 0 to 5 when unit 6 is a high surrogate.
  qsizetype kept = kLongestErrorLine - ellipsis.size();
  // A character outside the BMP takes two units: it is kept whole or not at all.
  if (line.at(kept - 1).isHighSurrogate()) --kept;
  return line.left(kept) + ellipsis;
}

TMainForm::TMainForm(platform::ConsoleBridge& bridge, std::string rawCommandLine,
                     std::vector<std::string> parameters, std::string phpInterpreter)
    : bridge_(bridge),
      rawCommandLine_(std::move(rawCommandLine)),
      parameters_(std::move(parameters)),
      server_(new http_server::TServerCore(bridge, *this, std::move(phpInterpreter))) {
  setObjectName("MainForm");
  setWindowTitle("Varholm(Zeviq HttpServer V1.1)");
  resize(727, 542);
  BuildControls();
  // The font is set after the controls exist, so the font metrics used for NumHits below measure
  // the console font.
  console::UseConsoleFont(this);
  // The hit counter keeps one size, so a new count repaints the label without laying out
  // the whole window again.
  NumHits->setFixedSize(NumHits->fontMetrics().horizontalAdvance("-2,147,483,648 ") +
                            2 * NumHits->margin(),
                        NumHits->sizeHint().height());
  // Hits arrive faster than a person reads them: the window paints them 10 times a second,
  // and the log is scrolled to its newest row once per paint.
  auto* throttle = new console::TPaintThrottle(this);
  // AddHitLog only sets a flag for the scroll; here the flag is acted on at most once per paint.
  throttle->SetBeforePaint([this] { ScrollLogToNewest(); });
  // The startup object is given the core, controls_, preloadedDlls_ and StrEncryptor1. It is
  // created after the widgets and before FormCreate, which calls it.
  startup_ = std::make_unique<http_server::TServerStartup>(*server_, controls_, preloadedDlls_,
                                                           StrEncryptor1);
  FormCreate();
  // The connections are made after FormCreate; otherwise its ShowControls fill would fire
  // PublishAdmittedAddresses and HakerListEdited for every row.
  ConnectSharedControls();
  SetUpCommands();
}

void TMainForm::BuildControls() {
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildTopPanel());
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  PageControl1->addTab(BuildAccessLogTab(), Utf8("存取紀錄"));
  PageControl1->addTab(BuildHakerTab(), Utf8("駭客防堵"));
  PageControl1->addTab(BuildSupportTab(), Utf8("支援檔案"));
  PageControl1->addTab(BuildAddressTab(), Utf8("使用本資源的IP"));
  PageControl1->addTab(BuildPhpTab(), Utf8("PHP 相關支援"));
  // Stretch factor 1 gives the tab box all the spare height; the top panel and the error box keep
  // fixed heights.
  layout->addWidget(PageControl1, 1);
  ErrorLab = new QPlainTextEdit;
  ErrorLab->setObjectName("ErrorLab");
  ErrorLab->setFixedHeight(35);
  ErrorLab->setReadOnly(true);
  ErrorLab->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Every failed request adds a line, however often one client repeats it: the box keeps the
  // newest lines only (which also turns the document's undo history off).
  ErrorLab->setMaximumBlockCount(kMostErrorLines);
  ErrorLab->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ErrorLab->setStyleSheet("color: red;");
  layout->addWidget(ErrorLab);
  setCentralWidget(central);
  BuildMenu();
}

QWidget* TMainForm::BuildTopPanel() {
  auto* panel = new QWidget;
  panel->setFixedHeight(120);
  auto* grid = new QGridLayout(panel);
  auto figure = [](const char* name) {
    auto* label = new QLabel("<Not Set>");
    label->setObjectName(name);
    // Plain text, so a name or address that contains '<' shows as it is and is never read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
  };
  ServerName = figure("ServerName");
  ServerAddress = figure("ServerAddress");
  QFont underlined = ServerAddress->font();
  underlined.setUnderline(true);
  ServerAddress->setFont(underlined);
  ServerAddress->setCursor(Qt::PointingHandCursor);
  ServerAddress->setToolTip("Double-click to copy to clipboard");
  NumHits = figure("NumHits");
  // 8080 shows until ShowControls writes the port from controls_.
  EdHttpPort = new QLineEdit("8080");
  EdHttpPort->setObjectName("EdHttpPort");
  grid->addWidget(new QLabel("Server Name:"), 0, 0);
  grid->addWidget(ServerName, 0, 1);
  grid->addWidget(new QLabel("Server Address:"), 1, 0);
  grid->addWidget(ServerAddress, 1, 1);
  grid->addWidget(new QLabel("Number of Hits:"), 2, 0);
  grid->addWidget(NumHits, 2, 1);
  grid->addWidget(new QLabel("Server Port:"), 3, 0);
  grid->addWidget(EdHttpPort, 3, 1);
  BitBtn1 = NamedButton("BitBtn1", "Save Options");
  chkIsEncryptPathInfo = new QCheckBox("Encrypt PathInfo");
  chkIsEncryptPathInfo->setObjectName("chkIsEncryptPathInfo");
  chk_IntoMaintain = new QCheckBox("To Maintain Status , auto remind users.");
  chk_IntoMaintain->setObjectName("chk_IntoMaintain");
  // The options stand in two rows so that the main page box below them has room.
  auto* options = new QHBoxLayout;
  options->addWidget(BitBtn1);
  options->addWidget(chkIsEncryptPathInfo);
  grid->addLayout(options, 0, 2);
  grid->addWidget(chk_IntoMaintain, 1, 2);
  auto* mainPageGroup = new QGroupBox("Server Main Page File:");
  auto* mainPageRow = new QHBoxLayout(mainPageGroup);
  mainPageRow->setContentsMargins(6, 2, 6, 2);
  EdMainPageFile = new QLineEdit;
  EdMainPageFile->setObjectName("EdMainPageFile");
  SpeedButton1 = NamedButton("SpeedButton1", "...");
  mainPageRow->addWidget(EdMainPageFile, 1);
  mainPageRow->addWidget(SpeedButton1);
  // The main page box spans rows 2 and 3 of column 2, beside the hit count and port rows.
  grid->addWidget(mainPageGroup, 2, 2, 2, 1);
  grid->setColumnStretch(1, 1);
  // Column 2 (the options) gets twice the spare width of column 1 (the figures); column 0 keeps
  // the width of its captions.
  grid->setColumnStretch(2, 2);
  return panel;
}

QWidget* TMainForm::BuildAccessLogTab() {
  ListView1 = new QTreeWidget;
  ListView1->setObjectName("ListView1");
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  // The header and delegate are replaced before the columns are set up, so the widths and
  // alignment below apply to the new header.
  ListView1->setHeader(new console::THitLogHeader(ListView1->header()));
  ListView1->setItemDelegate(new console::THitLogRowDelegate(ListView1));
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setColumnCount(console::kHitColumnCount);
  ListView1->setHeaderLabels({Utf8("時間"), Utf8("計數"), Utf8("來源IP位址"),
                              Utf8("需求資料/動作指令/存取資源"), "PathInfo", Utf8("資料/欄位"),
                              "Headers", Utf8("錯誤")});
  // One width for each of the eight columns named above; the array needs kHitColumnCount entries
  // for the loop below.
  const int widths[] = {115, 50, 100, 170, 100, 90, 75, 100};
  for (int column = 0; column < console::kHitColumnCount; ++column)
    ListView1->setColumnWidth(column, widths[column]);
  for (int column = 0; column < console::kHitColumnCount; ++column)
    if (console::IsCentredHitColumn(column))
      ListView1->headerItem()->setTextAlignment(column, Qt::AlignCenter);
  return ListView1;
}

QWidget* TMainForm::BuildHakerTab() {
  auto* tab = new QWidget;
  auto* row = new QHBoxLayout(tab);
  // The tallest tab: narrow margins keep the window at its size, menu bar included.
  row->setContentsMargins(6, 4, 6, 4);
  auto* blocked = new QGroupBox(Utf8("目前被圍堵的位址"));
  auto* blockedLayout = new QVBoxLayout(blocked);
  HakerList = new QListWidget;
  HakerList->setObjectName("HakerList");
  // Stretch 1 gives each list its group's spare height and leaves the button groups at their
  // natural size.
  blockedLayout->addWidget(HakerList, 1);
  auto* blockedOptions = new QGroupBox("Options");
  auto* blockedButtons = new QHBoxLayout(blockedOptions);
  BitBtn3 = NamedButton("BitBtn3", "Remove");
  BitBtn4 = NamedButton("BitBtn4", "Save");
  blockedButtons->addWidget(BitBtn3);
  blockedButtons->addWidget(BitBtn4);
  blockedLayout->addWidget(blockedOptions);
  row->addWidget(blocked, 1);

  auto* names = new QGroupBox(Utf8("定義駭客常存取的檔案"));
  auto* namesLayout = new QVBoxLayout(names);
  auto* note = new QGroupBox("Note : ");
  auto* noteLayout = new QVBoxLayout(note);
  // The two note lines stand close together, as one text.
  noteLayout->setContentsMargins(6, 2, 6, 2);
  noteLayout->setSpacing(0);
  for (const char* line : {"Those file list will be check when user request ,",
                           "server will know which is haker's action !!"}) {
    auto* label = new QLabel(line);
    label->setStyleSheet("color: red;");
    noteLayout->addWidget(label);
  }
  namesLayout->addWidget(note);
  HakerFileList = new QListWidget;
  HakerFileList->setObjectName("HakerFileList");
  namesLayout->addWidget(HakerFileList, 1);
  auto* nameOptions = new QGroupBox("Options");
  auto* nameOptionsLayout = new QGridLayout(nameOptions);
  nameOptionsLayout->addWidget(new QLabel("New File Name To List :"), 0, 0, 1, 2);
  EdAddNewHakerFile = new QLineEdit;
  EdAddNewHakerFile->setObjectName("EdAddNewHakerFile");
  nameOptionsLayout->addWidget(EdAddNewHakerFile, 1, 0, 1, 2);
  BitBtn6 = NamedButton("BitBtn6", "Add New Item");
  BitBtn7 = NamedButton("BitBtn7", "Remove");
  nameOptionsLayout->addWidget(BitBtn6, 2, 0);
  nameOptionsLayout->addWidget(BitBtn7, 2, 1);
  namesLayout->addWidget(nameOptions);
  row->addWidget(names, 1);
  return tab;
}

QWidget* TMainForm::BuildSupportTab() {
  auto* tab = new QWidget;
  auto* row = new QHBoxLayout(tab);
  auto* offered = new QGroupBox(Utf8("目前提供下載的檔案格式"));
  auto* offeredLayout = new QVBoxLayout(offered);
  SupportFileList = new QListWidget;
  SupportFileList->setObjectName("SupportFileList");
  BitBtn8 = NamedButton("BitBtn8", "Remove");
  offeredLayout->addWidget(SupportFileList, 1);
  offeredLayout->addWidget(BitBtn8);
  row->addWidget(offered, 1);
  auto* editing = new QGroupBox(Utf8("檔案類型編輯"));
  auto* editingLayout = new QGridLayout(editing);
  cbFileEXT = new QComboBox;
  cbFileEXT->setObjectName("cbFileEXT");
  console::MakePresetBox(cbFileEXT);
  cbFileDesc = new QComboBox;
  cbFileDesc->setObjectName("cbFileDesc");
  console::MakePresetBox(cbFileDesc);
  BitBtn9 = NamedButton("BitBtn9", "Add New Item");
  editingLayout->addWidget(new QLabel("File EXT :"), 0, 0);
  editingLayout->addWidget(cbFileEXT, 0, 1);
  editingLayout->addWidget(new QLabel("File Descript :"), 1, 0);
  editingLayout->addWidget(cbFileDesc, 1, 1);
  editingLayout->addWidget(BitBtn9, 2, 1);
  // Row 3 takes the spare height, which holds the two boxes and the button at the top of the
  // group.
  editingLayout->setRowStretch(3, 1);
  row->addWidget(editing, 1);
  return tab;
}

QWidget* TMainForm::BuildAddressTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  chk_IPFilter = new QCheckBox(Utf8("啟動來源IP位址過濾功能"));
  chk_IPFilter->setObjectName("chk_IPFilter");
  layout->addWidget(chk_IPFilter);
  auto* listed = new QGroupBox(Utf8("已登記的IP位址"));
  auto* listedLayout = new QVBoxLayout(listed);
  chkCustIPList = new QListWidget;
  chkCustIPList->setObjectName("chkCustIPList");
  listedLayout->addWidget(chkCustIPList, 1);
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(new QLabel(Utf8("IP位址:")));
  EdIPAddress = new QLineEdit;
  EdIPAddress->setObjectName("EdIPAddress");
  addRow->addWidget(EdIPAddress, 1);
  BitBtn2 = NamedButton("BitBtn2", "加入");
  addRow->addWidget(BitBtn2);
  listedLayout->addLayout(addRow);
  layout->addWidget(listed, 1);
  return tab;
}

QWidget* TMainForm::BuildPhpTab() {
  auto* tab = new QWidget;
  auto* layout = new QGridLayout(tab);
  RadioGroup1 = new QGroupBox(Utf8("支援的PHP版本:"));
  RadioGroup1->setObjectName("RadioGroup1");
  auto* versions = new QHBoxLayout(RadioGroup1);
  for (const char* caption : {"PHP4 ( C:\\PHP4\\ )", "PHP5 ( C:\\PHP5\\ )", "其他版本或設定"})
    versions->addWidget(new QRadioButton(Utf8(caption)));
  // The layout holds only the three radio buttons, in the order they were added, so item 2 is the
  // third button, which starts checked.
  static_cast<QRadioButton*>(versions->itemAt(2)->widget())->setChecked(true);
  layout->addWidget(RadioGroup1, 0, 0, 1, 3);
  Ed_PHP_Inst_Path = new QLineEdit("C:\\php-5.2.12-Win32\\");
  Ed_PHP_Inst_Path->setObjectName("Ed_PHP_Inst_Path");
  SpeedButton2 = NamedButton("SpeedButton2", "...");
  Ed_PHP_ExeApp = new QLineEdit("php-cgi.exe");
  Ed_PHP_ExeApp->setObjectName("Ed_PHP_ExeApp");
  layout->addWidget(new QLabel(Utf8("PHP安裝路徑:")), 1, 0);
  layout->addWidget(Ed_PHP_Inst_Path, 1, 1);
  layout->addWidget(SpeedButton2, 1, 2);
  layout->addWidget(new QLabel(Utf8("PHP執行程式:")), 2, 0);
  layout->addWidget(Ed_PHP_ExeApp, 2, 1);
  layout->setRowStretch(3, 1);
  return tab;
}

void TMainForm::BuildMenu() {
  QMenu* option = menuBar()->addMenu("&Option");
  Exit1 = option->addAction("E&xit  (Shutdown)");
  Exit1->setObjectName("Exit1");
  QMenu* tools = menuBar()->addMenu("&Tools");
  ClearLog1 = tools->addAction("&Clear Log");
  ClearLog1->setObjectName("ClearLog1");
  CopyLogtoClipboard1 = tools->addAction("Copy Log to Clip&board");
  CopyLogtoClipboard1->setObjectName("CopyLogtoClipboard1");
  tools->addSeparator();
  PathInfoOptions1 = tools->addAction("PathInfo Options");
  PathInfoOptions1->setObjectName("PathInfoOptions1");
  QMenu* info = menuBar()->addMenu("Info");
  AboutThisApplication1 = info->addAction("About");
  AboutThisApplication1->setObjectName("AboutThisApplication1");
  // Exit and Clear Log are connected here; the other actions are created but get no handler in
  // this method.
  connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
  connect(ClearLog1, &QAction::triggered, this, [this] { ClearLog1Click(); });
}

void TMainForm::FormCreate() {
  std::string error;
  try {
    // A startup failure does not stop the window. Its message is kept, the controls still show
    // whatever controls_ holds, and the message box comes after, over a filled window.
    startup_->FormCreate(rawCommandLine_, parameters_);
  } catch (const std::exception& e) {
    error = platform::DescribeException(e).message;
  }
  ShowControls();
  if (!error.empty())
    bridge_.ShowMessage(platform::MessageKind::kError, error, platform::MessageButtons::kOk);
}

void TMainForm::ShowControls() {
  // Each control is copied from controls_: text fields go through the byte-to-text conversion, and
  // the main page file goes through the file-name one.
  EdHttpPort->setText(console::ShowBytes(controls_.EdHttpPort));
  chkIsEncryptPathInfo->setChecked(controls_.chkIsEncryptPathInfo);
  chk_IPFilter->setChecked(controls_.chk_IPFilter);
  EdMainPageFile->setText(console::ShowFileName(controls_.EdMainPageFile));
  chkCustIPList->clear();
  for (const http_server::TCheckedAddress& entry : controls_.chkCustIPList) {
    auto* item = new QListWidgetItem(console::ShowBytes(entry.Address), chkCustIPList);
    // The address bytes are stored on the item, so PublishAdmittedAddresses reads them back with
    // ItemBytes instead of from the displayed text.
    console::SetItemBytes(item, entry.Address);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Every address gets a check box, and its state is published as whether that address is
    // admitted.
    item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
  }
  console::SetListRows(SupportFileList, controls_.SupportFileList.Lines());
  console::SetListRows(HakerFileList, controls_.HakerFileList.Lines());
  // The lists are replaced wholesale; no connections exist yet, so filling HakerList does not
  // count as an edit.
  console::SetListRows(HakerList, controls_.HakerList.Lines());
}

// The controls that the listener and the workers read go into the shared state whenever the
// console changes them.
void TMainForm::ConnectSharedControls() {
  http_server::TServerState& state = server_->State();
  connect(chk_IPFilter, &QCheckBox::toggled, this,
          [&state](bool on) { state.SetIPFilterOn(on); });
  connect(EdMainPageFile, &QLineEdit::textChanged, this, [this, &state](const QString& text) {
    state.SetEdMainPageFileText(console::FileNameBytes(text));
  });
  // Any check change, insertion or removal republishes the whole list rather than the one row that
  // changed.
  connect(chkCustIPList, &QListWidget::itemChanged, this, [this] { PublishAdmittedAddresses(); });
  connect(chkCustIPList->model(), &QAbstractItemModel::rowsInserted, this,
          [this] { PublishAdmittedAddresses(); });
  connect(chkCustIPList->model(), &QAbstractItemModel::rowsRemoved, this,
          [this] { PublishAdmittedAddresses(); });
  // A row added or removed by hand leaves the list box until the next logged hit refills it.
  auto edited = [this] {
    // refillingHakerList_ is set only around the SetListRows call in RefillHakerList, so refills
    // made there are told apart from every other change.
    if (!refillingHakerList_) HakerListEdited();
  };
  connect(HakerList->model(), &QAbstractItemModel::rowsInserted, this, edited);
  connect(HakerList->model(), &QAbstractItemModel::rowsRemoved, this, edited);
  // modelReset is covered too, since clearing the whole list box gives a reset rather than row
  // removals.
  connect(HakerList->model(), &QAbstractItemModel::modelReset, this, edited);
}

void TMainForm::PublishAdmittedAddresses() {
  std::vector<http_server::TCheckedAddress> list;
  for (int row = 0; row < chkCustIPList->count(); ++row) {
    QListWidgetItem* item = chkCustIPList->item(row);
    // Each row gives its stored address bytes and whether it is checked; the new list replaces the
    // old one in the state.
    list.push_back({console::ItemBytes(item), item->checkState() == Qt::Checked});
  }
  server_->State().SetCustIPList(std::move(list));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first showing runs the start-up steps; later showings only call the base handler.
  if (shown_) return;
  shown_ = true;
  console::CentreOnScreen(this);
  // controls_ takes the port box's current text just before startup_->FormShow runs with the
  // parameters.
  controls_.EdHttpPort = console::TypedBytes(EdHttpPort->text());
  startup_->FormShow(parameters_);
}

void TMainForm::FormDestroy() {
  // destroyed_ makes the method run once, however many times it is called.
  if (destroyed_) return;
  destroyed_ = true;
  controls_.HakerList.Clear();
  // The two lists a user edits by hand are cleared in controls_ and refilled row by row, so
  // startup_->FormDestroy sees the list boxes as they stand.
  for (const std::string& row : console::ListRows(HakerList)) controls_.HakerList.Add(row);
  controls_.HakerFileList.Clear();
  for (const std::string& row : console::ListRows(HakerFileList)) controls_.HakerFileList.Add(row);
  try {
    startup_->FormDestroy();
  } catch (const std::exception& e) {
    // A failure during shutdown is reported in a message box rather than passed on.
    bridge_.ShowMessage(platform::MessageKind::kError, platform::DescribeException(e).message,
                        platform::MessageButtons::kOk);
  }
}

// Exit asks the bridge to quit rather than closing the window itself.
void TMainForm::Exit1Click() { bridge_.Quit(); }

void TMainForm::ClearLog1Click() {
  ListView1->clear();
  hitCount_ = 0;
  // The counter and its label restart together, so the next IncHits shows 1.
  NumHits->setText("0");
}

void TMainForm::IncHits() {
  ++hitCount_;
  // hitCount_ counts hits, not log rows: the old rows that AddHitLog deletes leave it unchanged.
  NumHits->setText(QString::fromStdString(text::FormatThousands(hitCount_)));
}

void TMainForm::AddHitLog(int32_t count, const std::string& remoteAddr, const std::string& request,
                          const std::string& pathInfo, const std::string& dataText,
                          const std::string& headers, const std::string& error) {
  // The cells follow the header's column order: time, count, remote address, request, path info,
  // data, headers, error. The time is taken when the row is added, not passed in.
  const std::string cells[console::kHitColumnCount] = {
      platform::FormatLogTime(std::time(nullptr)), text::IntToStr(count), remoteAddr, request,
      pathInfo, dataText, headers, error};
  // The item gets the delegate's kShownCellLength along with each full cell.
  auto* item = new console::THitLogItem(console::THitLogRowDelegate::kShownCellLength);
  for (int column = 0; column < console::kHitColumnCount; ++column) {
    item->SetCell(column, cells[column]);
    if (console::IsCentredHitColumn(column)) item->setTextAlignment(column, Qt::AlignCenter);
  }
  ListView1->addTopLevelItem(item);
  // Only a flag is set here; ScrollLogToNewest does the scroll once per paint, however many rows
  // arrived in between.
  scrollToNewestPending_ = true;
  // At most one row is deleted per call, and each call adds only one: with kMaxRows rows already
  // held, the next add makes one too many and the oldest row, row 0, is deleted.
  if (ListView1->topLevelItemCount() > static_cast<int>(http_server::THitLog::kMaxRows))
    console::DeleteHitLogRow(ListView1, 0);
}

void TMainForm::ScrollLogToNewest() {
  if (!scrollToNewestPending_) return;
  // The flag is cleared first, so the next paint scrolls again only if a row came in meanwhile.
  scrollToNewestPending_ = false;
  int rows = ListView1->topLevelItemCount();
  // An empty log, as after Clear Log, has no row to scroll to.
  if (rows > 0) ListView1->scrollToItem(ListView1->topLevelItem(rows - 1));
}

void TMainForm::AddErrorLine(const std::string& line) {
  // The line is turned into text first, so the length cut counts UTF-16 units of the shown text.
  ErrorLab->appendPlainText(ErrorLineShown(console::ShowBytes(line)));
}

void TMainForm::RefillHakerList(const std::vector<std::string>& addresses) {
  // addresses is copied and then sorted, so the caller's vector stays as it was given.
  std::vector<std::string> rows = SortedRows(addresses);
  // When the rows shown are those already, nothing changes.
  if (console::ListRows(HakerList) == rows) return;
  // The flag tells the HakerList model handlers that this change is a refill, so HakerListEdited
  // does not run for it.
  refillingHakerList_ = true;
  console::SetListRows(HakerList, rows);
  refillingHakerList_ = false;
}

void TMainForm::ShowServerHost(const std::string& name, const std::string& address) {
  ServerName->setText(console::ShowBytes(name));
  // Both labels are plain text, so the name and address show exactly as given.
  ServerAddress->setText(console::ShowBytes(address));
}

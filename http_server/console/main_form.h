// The console window: the server's figures and options, the hit log, the blocked addresses,
// the hacker file names, the supported types, the admitted addresses and the error lines.
// It owns the server core for the whole run and is the core's view; every view call runs on
// the console thread.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "http_server/core/console_view.h"
#include "http_server/core/server_core.h"
#include "http_server/core/startup.h"
#include "http_server/core/str_encryptor.h"
#include "platform/base/console_bridge.h"
#include "platform/base/string_list.h"

class QAction;
class QFileDialog;
class TfAboutBox;
class THitDetailForm;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

// The error box keeps its newest lines, each shown cut to a readable length.
inline constexpr int kMostErrorLines = 1000;
inline constexpr qsizetype kLongestErrorLine = 1024;
// A line as the error box shows it: one of more than kLongestErrorLine characters is cut to
// that many, the last three of them "...".
QString ErrorLineShown(const QString& line);

class TMainForm : public QMainWindow, public http_server::TConsoleView {
 public:
  // Builds the window and runs the start-up (FormCreate). phpInterpreter names the program
  // that runs PHP scripts.
  TMainForm(platform::ConsoleBridge& bridge, std::string rawCommandLine,
            std::vector<std::string> parameters,
            std::string phpInterpreter = build_config::kPhpInterpreter);

  // The exit path: server stopped, the two lists saved. Runs once, after the event loop.
  void FormDestroy();

  // "&Clear Log": no rows, a counter of 0.
  void ClearLog1Click();
  // "E&xit  (Shutdown)": asks the program to end; the exit path follows.
  void Exit1Click();

  // The window's other commands (main_form_commands.cpp).
  void ServerAddressClick();
  // Copies the server address; the click of its first press has run before.
  void ServerAddressDblClick();
  void ListView1DblClick();
  void SpeedButton1Click();
  void BitBtn1Click();
  void PathInfoOptionsClick();
  void AboutThisApplication1Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void cbFileEXTChange();
  void BitBtn9Click();
  void BitBtn8Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void chk_IntoMaintainClick();
  void BitBtn2Click();
  // True when ext stands anywhere inside a row of SupportFileList (a substring test).
  bool SupportTypeExists(const std::string& ext) const;
  // True when a row of HakerFileList equals the name.
  bool HakerFileExists(const std::string& name) const;
  // The hit detail and About windows that the program made at start (made here otherwise).
  THitDetailForm* HitDetailForm();
  TfAboutBox* fAboutBox();

  http_server::TServerCore& Server() { return *server_; }
  http_server::TSettingsControls& Controls() { return controls_; }
  platform::StringList& PreloadedDlls() { return preloadedDlls_; }
  http_server::TStrEncryptor StrEncryptor1;

  // The view of the core.
  int32_t HitCount() const override { return hitCount_; }
  void SetHitCount(int32_t count) override { hitCount_ = count; }
  void IncHits() override;
  void AddHitLog(int32_t count, const std::string& remoteAddr, const std::string& request,
                 const std::string& pathInfo, const std::string& data, const std::string& headers,
                 const std::string& error) override;
  void AddErrorLine(const std::string& line) override;
  void RefillHakerList(const std::vector<std::string>& addresses) override;
  void ShowServerHost(const std::string& name, const std::string& address) override;

  // Controls, by their form names.
  QLabel* ServerName = nullptr;
  QLabel* ServerAddress = nullptr;
  QLabel* NumHits = nullptr;
  QLineEdit* EdHttpPort = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QCheckBox* chkIsEncryptPathInfo = nullptr;
  QCheckBox* chk_IntoMaintain = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QLineEdit* EdMainPageFile = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QListWidget* HakerList = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QListWidget* HakerFileList = nullptr;
  QLineEdit* EdAddNewHakerFile = nullptr;
  QPushButton* BitBtn6 = nullptr;
  QPushButton* BitBtn7 = nullptr;
  QListWidget* SupportFileList = nullptr;
  QPushButton* BitBtn8 = nullptr;
  QComboBox* cbFileEXT = nullptr;
  QComboBox* cbFileDesc = nullptr;
  QPushButton* BitBtn9 = nullptr;
  QCheckBox* chk_IPFilter = nullptr;
  QListWidget* chkCustIPList = nullptr;
  QLineEdit* EdIPAddress = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QLineEdit* Ed_PHP_Inst_Path = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QLineEdit* Ed_PHP_ExeApp = nullptr;
  QPlainTextEdit* ErrorLab = nullptr;
  QAction* Exit1 = nullptr;
  QAction* ClearLog1 = nullptr;
  QAction* CopyLogtoClipboard1 = nullptr;
  QAction* PathInfoOptions1 = nullptr;
  QAction* AboutThisApplication1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildTopPanel();
  QWidget* BuildAccessLogTab();
  QWidget* BuildHakerTab();
  QWidget* BuildSupportTab();
  QWidget* BuildAddressTab();
  QWidget* BuildPhpTab();
  void BuildMenu();
  void FormCreate();
  void ShowControls();
  void ConnectSharedControls();
  void PublishAdmittedAddresses();
  // Shows the newest log row; runs once per paint, not once per added row.
  void ScrollLogToNewest();
  void SetUpCommands();
  void ConnectCommands();
  bool Ask(const std::string& question);
  void ShowError(const std::exception& error);
  // Writes a settings file of AppDir; a failure shows the platform's file error and answers
  // false, so the caller skips the rest of its handler.
  bool WriteSettingsFile(const char* fileName, const platform::StringList& lines);
  void PublishSupportTypes();
  void PublishHakerFileNames();
  // Asks about the selected row and deletes it on Yes; false when nothing was deleted.
  bool RemoveSelectedRowAsked(QListWidget* list);

  platform::ConsoleBridge& bridge_;
  std::string rawCommandLine_;
  std::vector<std::string> parameters_;
  // Never destroyed: the listener and workers may use it until the process ends.
  http_server::TServerCore* server_;
  http_server::TSettingsControls controls_;
  platform::StringList preloadedDlls_;
  std::unique_ptr<http_server::TServerStartup> startup_;
  int32_t hitCount_ = -1;
  // A row was added since the log was last scrolled to its newest row.
  bool scrollToNewestPending_ = false;
  // Set while RefillHakerList fills the list box, whose other changes are edits.
  bool refillingHakerList_ = false;
  bool shown_ = false;
  bool destroyed_ = false;
  // The preset of cbFileEXT that the user chose; -1 once the user types.
  int cbFileEXTPreset_ = -1;
};

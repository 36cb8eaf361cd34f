// Start-up and exit of the server program, without widgets: the main page from the command
// line, the settings folder, the five settings files, the server start and the start-up row;
// the browser address of the first showing; the lists saved on the way out. The console
// window shows what TSettingsControls holds and hands its list boxes back at exit.
#pragma once

#include <string>
#include <vector>

#include "http_server/core/server_core.h"
#include "http_server/core/server_state.h"
#include "http_server/core/str_encryptor.h"
#include "platform/base/string_list.h"

namespace http_server {

// The values of the main window's controls that carry settings, with their built-in values.
struct TSettingsControls {
  TSettingsControls();
  std::string EdHttpPort = "8080";
  bool chkIsEncryptPathInfo = false;
  bool chk_IPFilter = false;
  std::string EdMainPageFile;
  std::vector<TCheckedAddress> chkCustIPList;
  platform::StringList SupportFileList;  // unsorted
  platform::StringList HakerFileList;    // sorted
  platform::StringList HakerList;        // sorted
};

// The main page that the command line names: the raw text after its last double quote,
// trimmed, with " " and the second parameter added when it has no extension. Empty when
// the command line gives none (also when it carries no parameter at all).
std::string CommandLineMainPage(const std::string& rawCommandLine,
                                const std::vector<std::string>& parameters);

// The address the first showing opens: "Http://127.0.0.1" and ":" + port + "/" (or "/" alone
// for a blank port text).
std::string StartupBrowserAddress(const std::string& portText);

class TServerStartup {
 public:
  TServerStartup(TServerCore& server, TSettingsControls& controls,
                 platform::StringList& preloadedDlls, const TStrEncryptor& encryptor);

  // FormCreate in order; an error in a step ends it there and is raised to the caller,
  // which shows it. controls then holds what the steps before it set.
  void FormCreate(const std::string& rawCommandLine, const std::vector<std::string>& parameters);
  // FormShow: opens the browser when the command line carries any parameter.
  void FormShow(const std::vector<std::string>& parameters);
  // The exit path: server stopped, then HakerList and HakerFileList (taken from controls,
  // which the console refreshes from its list boxes first) saved, each only when not
  // empty. A list whose start-up step never ran is passed over, so a file that start-up
  // could not read is never overwritten. An error is raised and ends the path there.
  void FormDestroy();

 private:
  void TakeCommandLineMainPage(const std::string& raw, const std::vector<std::string>& params);
  void ReadHttpPortFile();
  void ReadFilterIPFile();
  void ReadListFile(const char* fileName, platform::StringList& listBox, bool& loaded,
                    void (TServerState::*setList)(platform::StringList));
  void ReadHakerListFile();
  std::string SettingsFile(const char* name) const;

  TServerCore& server_;
  TSettingsControls& controls_;
  platform::StringList& preloadedDlls_;
  const TStrEncryptor& encryptor_;
  std::string appDir_;
  bool hakerFileListLoaded_ = false;
  bool hakerListLoaded_ = false;
  bool supportListLoaded_ = false;
};

}  // namespace http_server

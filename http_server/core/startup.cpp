/*
 * Runs the server program's start-up and exit without widgets. FormCreate takes the command-line
 * main page first, which may change the current folder, and then records that folder as appDir_.
 * It then reads the settings files under appDir_, starts the server on the port now in controls
 * and logs the start-up row. Each settings step writes into the shared TSettingsControls and
 * pushes the same values into TServerState. The loaded flags set by the list steps decide which
 * lists FormDestroy writes back after stopping the server.
 */
#include "http_server/core/startup.h"

#include <cstdint>

#include "http_server/core/settings_files.h"
#include "platform/base/text.h"
#include "platform/os/dynamic_library.h"

namespace http_server {

namespace fsp = text::fs_path;

TSettingsControls::TSettingsControls()
    : SupportFileList(BuiltInSupportTypes()),
      HakerFileList(BuiltInHakerFileNames()),
      HakerList(platform::StringList::Order::kSorted) {}

// Example: raw `"srv" index.htm` gives "index.htm". A name without an extension gets " " plus
// params[1] appended; with fewer than two parameters only the space is appended.
std::string CommandLineMainPage(const std::string& raw, const std::vector<std::string>& params) {
  if (params.empty()) return {};
  // Without any quote, the whole raw text is taken.
  std::size_t quote = raw.rfind('"');
  std::string p = text::Trim(quote == std::string::npos ? raw : raw.substr(quote + 1));
  if (text::IsBlank(fsp::ExtractFileExt(p))) p += " " + (params.size() >= 2 ? params[1] : "");
  if (text::IsBlank(p)) return {};
  return p;
}

std::string StartupBrowserAddress(const std::string& portText) {
  std::string address = "Http://127.0.0.1";
  if (!text::IsBlank(portText)) return address + ":" + portText + "/";
  return address + "/";
}

TServerStartup::TServerStartup(TServerCore& server, TSettingsControls& controls,
                               platform::StringList& preloadedDlls, const TStrEncryptor& encryptor)
    : server_(server), controls_(controls), preloadedDlls_(preloadedDlls), encryptor_(encryptor) {}

std::string TServerStartup::SettingsFile(const char* name) const { return appDir_ + name; }

void TServerStartup::FormCreate(const std::string& raw, const std::vector<std::string>& params) {
  TServerState& state = server_.State();
  preloadedDlls_.Clear();
  TakeCommandLineMainPage(raw, params);
  appDir_ = fsp::GetCurrentDir();
  // The trailing "/" lets SettingsFile join names by plain concatenation.
  if (appDir_.empty() || appDir_.back() != '/') appDir_ += "/";
  state.SetAppDir(appDir_);
  // This step runs after the command line is taken, so a command-line main page outranks the
  // stored one.
  ReadHttpPortFile();
  ReadFilterIPFile();
  ReadListFile(kSupportFilesFile, controls_.SupportFileList, supportListLoaded_,
               &TServerState::SetSupportTypes);
  ReadListFile(kHakerFileListFile, controls_.HakerFileList, hakerFileListLoaded_,
               &TServerState::SetHakerFileNames);
  ReadHakerListFile();
  TConsoleView& view = server_.View();
  view.SetHitCount(-1);
  view.IncHits();
  // The port is the one the port file gave, else the built-in "8080".
  server_.StartServer(controls_.EdHttpPort);
  view.AddHitLog(0, "", "Startup.....!!", "", "", "", "");
}

void TServerStartup::TakeCommandLineMainPage(const std::string& raw,
                                             const std::vector<std::string>& params) {
  TServerState& state = server_.State();
  controls_.EdMainPageFile.clear();
  std::string p = CommandLineMainPage(raw, params);
  if (p.empty()) return;
  controls_.EdMainPageFile = p;
  state.SetEdMainPageFileText(p);
  state.SetMainPagePath(p);
  std::string folder = fsp::ExtractFilePath(p);
  if (!folder.empty()) fsp::SetCurrentDir(folder);
  // The main page stays loaded for the whole run, so an extension library named here keeps
  // its state from one request to the next. A file that is no library records handle 0.
  if (fsp::FileExists(p) && preloadedDlls_.IndexOfName(p) < 0) {
    platform::ModuleHandle handle = platform::LoadLibrary(p);
    // Stored as a name=value pair whose value is the handle as integer text.
    preloadedDlls_.Add(p + "=" + text::IntToStr(reinterpret_cast<intptr_t>(handle)));
  }
}

void TServerStartup::ReadHttpPortFile() {
  std::string fileName = SettingsFile(kHttpPortFile);
  if (!fsp::FileExists(fileName)) return;
  platform::StringList lines;
  lines.LoadFromFile(fileName);
  TStoredHttpPort stored = ReadHttpPortLines(lines, encryptor_);
  TServerState& state = server_.State();
  if (!stored.HttpPort.empty()) controls_.EdHttpPort = stored.HttpPort;
  controls_.chkIsEncryptPathInfo = stored.EncryptPathInfo;
  controls_.chk_IPFilter = stored.CustIPFilter;
  state.SetIPFilterOn(stored.CustIPFilter);
  // The stored main page is used only when the command line gave none and the file holds one.
  if (!text::IsBlank(controls_.EdMainPageFile) || !stored.HasMainPage) return;
  controls_.EdMainPageFile = stored.MainPage;
  state.SetEdMainPageFileText(stored.MainPage);
  state.SetMainPagePath(stored.MainPage);
  std::string folder = fsp::ExtractFilePath(stored.MainPage);
  if (!folder.empty()) fsp::SetCurrentDir(folder);
}

void TServerStartup::ReadFilterIPFile() {
  std::string fileName = SettingsFile(kFilterIPFile);
  if (!fsp::FileExists(fileName)) return;
  platform::StringList lines;
  lines.LoadFromFile(fileName);
  controls_.chkCustIPList.clear();
  // Every address read from the file starts checked.
  for (const std::string& line : lines) controls_.chkCustIPList.push_back({line, true});
  server_.State().SetCustIPList(controls_.chkCustIPList);
}

// setList is the TServerState setter that receives the list, so one routine serves both list
// files.
void TServerStartup::ReadListFile(const char* name, platform::StringList& listBox, bool& loaded,
                                  void (TServerState::*setList)(platform::StringList)) {
  std::string fileName = SettingsFile(name);
  if (fsp::FileExists(fileName)) {
    platform::StringList lines;
    lines.LoadFromFile(fileName);
    // An existing file without lines empties the list box as well as the server's list:
    // what the user removed stays removed.
    listBox.Clear();
    for (const std::string& line : lines) listBox.Add(line);
  } else {
    // An absent file is created from the built-in list, so the next start reads it.
    listBox.SaveToFile(fileName);
  }
  (server_.State().*setList)(listBox);
  loaded = true;
}

void TServerStartup::ReadHakerListFile() {
  std::string fileName = SettingsFile(kHakerListFile);
  // This is set before the existence check, so a missing file is still written at exit when the
  // list is not empty.
  hakerListLoaded_ = true;
  if (!fsp::FileExists(fileName)) return;
  platform::StringList lines;
  lines.LoadFromFile(fileName);
  // An empty file keeps the built-in list, unlike ReadListFile, which clears it.
  if (lines.Empty()) return;
  controls_.HakerList.Clear();
  for (const std::string& line : lines) controls_.HakerList.Add(line);
  server_.State().SetHakerAddrList(controls_.HakerList);
}

void TServerStartup::FormShow(const std::vector<std::string>& params) {
  if (params.empty()) return;
  server_.Bridge().OpenAddress(StartupBrowserAddress(controls_.EdHttpPort));
}

void TServerStartup::FormDestroy() {
  // The server stops before the lists are saved.
  server_.StopServer();
  preloadedDlls_.Clear();
  // The shared lists stay as they are: workers may still be running.
  if (hakerListLoaded_ && !controls_.HakerList.Empty())
    controls_.HakerList.SaveToFile(SettingsFile(kHakerListFile));
  if (hakerFileListLoaded_ && !controls_.HakerFileList.Empty())
    controls_.HakerFileList.SaveToFile(SettingsFile(kHakerFileListFile));
}

}  // namespace http_server

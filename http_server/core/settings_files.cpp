/*
 * Supplies the built-in supported-type rows and hacker file names, and converts the options of
 * "HttpPort.txt" to lines and back. HttpPortLines enciphers the main page with EncryptStr's last
 * argument true, and ReadHttpPortLines deciphers it with false under the same key.
 */
#include "http_server/core/settings_files.h"

#include "build_config.h"
#include "platform/base/text.h"

namespace http_server {

platform::StringList BuiltInSupportTypes() {
  return platform::StringList{
      ".HTM  - text/html  ", ".HTML - text/html",   ".JPG  - image/jpeg", ".JPEG - image/jpeg",
      ".GIF  - image/gif",   ".BMP  - image/bmp",   ".MID  - sound/mid",  ".WAV  - sound/wav",
      ".BPL  - image/bpl",   ".WOX  - activex/wox", ".OCX  - activex/ocx", ".CAB  - activex/cab",
      ".INF  - text/inf",    ".ABL  - ObjLib",      ".DOC - DOCFile",     ".XLS - XLSFile",
      ".RAR - RARFile",      ".ZIP - ZIPFile",      ".PDF - PDFFile"};
}

platform::StringList BuiltInHakerFileNames() {
  // The list is created sorted, and the names are added in alphabetical order.
  platform::StringList names(platform::StringList::Order::kSorted);
  for (const char* name : {"CMD.EXE", "DEFAULT.IDA", "HTTPODBC.DLL", "ROBOTS.TXT", "ROOT.EXE"})
    names.Add(name);
  return names;
}

platform::StringList HttpPortLines(const THttpPortOptions& options, const TStrEncryptor& encryptor) {
  std::string mainPage;
  if (!text::IsBlank(options.ServerMainPage))
    mainPage = encryptor.EncryptStr(options.ServerMainPage, build_config::kMainPageKey, true);
  platform::StringList lines;
  // The port text is written as it stands, without trimming.
  lines.Add("HttpPort=" + options.HttpPort);
  lines.Add(std::string("EncryptPathInfo=") + (options.EncryptPathInfo ? "TRUE" : "FALSE"));
  lines.Add("ServerMainPage=" + mainPage);
  lines.Add(std::string("CustIPFilter=") + (options.CustIPFilter ? "TRUE" : "FALSE"));
  return lines;
}

TStoredHttpPort ReadHttpPortLines(const platform::StringList& lines, const TStrEncryptor& encryptor) {
  TStoredHttpPort stored;
  std::string port = lines.Value("HttpPort");
  if (!text::IsBlank(port)) stored.HttpPort = port;
  // Only the exact text "TRUE" ticks a switch; any other value leaves it false.
  stored.EncryptPathInfo = lines.Value("EncryptPathInfo") == "TRUE";
  stored.CustIPFilter = lines.Value("CustIPFilter") == "TRUE";
  std::string mainPage = lines.Value("ServerMainPage");
  // A blank stored page leaves HasMainPage false and MainPage empty.
  if (!text::IsBlank(mainPage)) {
    stored.HasMainPage = true;
    stored.MainPage = encryptor.EncryptStr(mainPage, build_config::kMainPageKey, false);
  }
  return stored;
}

}  // namespace http_server

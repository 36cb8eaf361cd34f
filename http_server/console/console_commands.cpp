/*
 * String helpers behind the console window's commands: they build addresses and questions, check
 * and format new list rows, and hold fixed preset and filter tables. The widgets hand them text
 * and row lists and act on what they answer.
 */
#include "http_server/console/console_commands.h"

#include <algorithm>

#include "platform/base/text.h"

namespace console {

std::string ServerAddressBase(std::string_view portText) {
  if (portText == "80") return "Http://127.0.0.1";
  return "Http://127.0.0.1:" + std::string(portText);
}

std::string MainPageAddress(std::string_view portText, std::string_view mainPageText) {
  // Only the main page's file name follows the slash, whatever folder the text names.
  return ServerAddressBase(portText) + "/" + text::fs_path::ExtractFileName(mainPageText);
}

bool SupportTypeExists(const std::vector<std::string>& rows, std::string_view ext) {
  return std::any_of(rows.begin(), rows.end(), [ext](const std::string& row) {
    return row.find(ext) != std::string::npos;
  });
}

bool HakerFileExists(const std::vector<std::string>& rows, std::string_view name) {
  return std::find(rows.begin(), rows.end(), name) != rows.end();
}

std::optional<std::string> NewSupportTypeRow(std::string_view extText, std::string_view descText,
                                             const std::vector<std::string>& rows) {
  std::string ext = text::Trim(extText);
  if (ext.empty()) return std::nullopt;
  // The dot is supplied before the case change and the duplicate test, so "htm" and ".htm" both
  // become ".HTM".
  if (ext[0] != '.') ext = "." + ext;
  if (text::IsBlank(descText)) return std::nullopt;
  ext = text::UpperCase(ext);
  // Being a substring search, ".HTM" is refused when a ".HTML" row exists.
  if (SupportTypeExists(rows, ext)) return std::nullopt;
  // The description is kept as typed, untrimmed: ".htm" and "Web page" give ".HTM - Web page".
  return ext + " - " + std::string(descText);
}

std::optional<std::string> NewHakerFileName(std::string_view nameText,
                                            const std::vector<std::string>& rows) {
  std::string name = text::Trim(nameText);
  // Trimmed before the exact-match test, so " a.txt " is refused when a row "a.txt" exists.
  if (name.empty() || HakerFileExists(rows, name)) return std::nullopt;
  return name;
}

const std::vector<TFileTypePreset>& FileTypePresets() {
  // Built once on the first call, so the returned reference stays valid for the program's life.
  static const std::vector<TFileTypePreset> presets = {
      {".HTM", "text/html"},    {".HTML", "text/html"},   {".JPG", "image/jpeg"},
      {".JPEG", "image/jpeg"},  {".GIF", "image/gif"},    {".BMP", "image/bmp"},
      {".MID", "sound/mid"},    {".WAV", "sound/wav"},    {".BPL", "library/bpl"},
      {".WOX", "activex/wox"},  {".OCX", "activex/ocx"},  {".CAB", "activex/cab"},
      {".INF", "text/inf"},
  };
  return presets;
}

std::string DeleteRemoteHostQuestion(std::string_view address) {
  return "Delete This RemoteHost (" + std::string(address) + ")?";
}

std::string DeleteItemQuestion(std::string_view row) {
  return "Delete This Item (" + std::string(row) + ")?";
}

// Each entry keeps its description as the platform's filter shows it; the patterns follow in
// the last brackets, where Qt reads them.
const char* const kMainPageFilter =
    "ISAPI Application File (*.DLL) (*.dll);;"
    "Html File (*.Htm , *.Html) (*.Htm *.Html);;"
    "PHP File (*.PHP,*.PHP4,*.PHPS,*.PHP5) (*.PHP *.PHP4 *.PHPS *.PHP5)";

}  // namespace console

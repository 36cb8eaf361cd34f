// The rules of the main window's commands that need no widget: the addresses the server
// address opens, the checks and rows of the two "Add New Item" buttons, the presets of the
// supported-type editor, the questions and the main page chooser's filter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// "Http://127.0.0.1" when the port text is exactly "80", else "Http://127.0.0.1:" + the
// port text as it stands (blanks included).
std::string ServerAddressBase(std::string_view portText);
// What a click on the server address opens: the base, "/" and the main page's file name.
std::string MainPageAddress(std::string_view portText, std::string_view mainPageText);

// True when ext stands anywhere inside some row (a case-sensitive substring test).
bool SupportTypeExists(const std::vector<std::string>& rows, std::string_view ext);
// True when some row equals the name exactly.
bool HakerFileExists(const std::vector<std::string>& rows, std::string_view name);

// The supported-type row that "Add New Item" appends, or nothing when a step refuses it
// (blank extension, blank description, an extension the list holds already).
std::optional<std::string> NewSupportTypeRow(std::string_view extText, std::string_view descText,
                                             const std::vector<std::string>& rows);
// The hacker file name that "Add New Item" adds (the trimmed text), or nothing when it is
// blank or the list holds it already.
std::optional<std::string> NewHakerFileName(std::string_view nameText,
                                            const std::vector<std::string>& rows);

struct TFileTypePreset {
  const char* ext;
  const char* desc;
};
// The presets of cbFileEXT and cbFileDesc; the preset at one index belongs to the other's.
const std::vector<TFileTypePreset>& FileTypePresets();

std::string DeleteRemoteHostQuestion(std::string_view address);
std::string DeleteItemQuestion(std::string_view row);

// The main page chooser's filter in Qt's ";;" form (the first entry is selected).
extern const char* const kMainPageFilter;

}  // namespace console

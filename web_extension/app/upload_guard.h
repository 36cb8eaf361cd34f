// What keeps an upload from becoming something the server runs. The server hands a ".DLL"
// name to the extension host and the PHP names to the interpreter, and it serves the main
// page's folder with its subfolders; an upload is therefore never saved under such a name,
// and none at all while the upload folder lies inside the served folder.
#pragma once

#include <string>
#include <string_view>

namespace web_extension {
namespace upload_guard {

// Whether the server runs a file of this name: its extension (from the last "."), with its
// ASCII letters upper-cased, is ".DLL", ".PHP", ".PHP4", ".PHPS" or ".PHP5".
bool IsRunnableName(std::string_view name);

// Whether the absolute, resolved folder inner is outer or lies below it, compared by whole
// path components ("/a/bc" does not lie in "/a/b"); a trailing "/" is ignored.
bool LiesWithin(std::string_view inner, std::string_view outer);

// The folder a request's uploads go to: uploadDir, or empty (nothing is saved) while it lies
// within the process's current folder, which is the main page's folder, or when either
// folder cannot be resolved.
std::string UploadFolderForRequest(const std::string& uploadDir);

}  // namespace upload_guard
}  // namespace web_extension

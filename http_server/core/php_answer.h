// The PHP runner's rules as pure functions: which file the interpreter is given, and the
// answer built from the interpreter's output.
#pragma once

#include <string>

namespace http_server {

// The script's full path: the file path alone when it is itself a full path (it begins with
// "/": the main page, or a name rewritten under the settings folder), else the main page's
// folder followed by it; every "\" becomes "/" for the file system.
std::string PhpScriptPath(const std::string& docFolder, const std::string& filePath);

// The status of a CGI answer: the trimmed value of the first "Status:" line (any letter case)
// of the header block, which ends at the first empty line; "200 OK" without one.
std::string PhpStatus(const std::string& output);

// The answer for the interpreter's output: "HTTP/1.0 ", the status and CR LF in front of the
// output unchanged; an empty output stays empty.
std::string PhpAnswer(const std::string& output);

}  // namespace http_server

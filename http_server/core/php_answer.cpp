#include "http_server/core/php_answer.h"

#include <algorithm>

#include "platform/base/text.h"

namespace http_server {
namespace {

// The header block: the output up to its first empty line (CR LF CR LF or LF LF), or the
// whole output when it has none.
std::string HeaderBlockOf(const std::string& output) {
  std::size_t end = std::min(output.find("\r\n\r\n"), output.find("\n\n"));
  return end == std::string::npos ? output : output.substr(0, end);
}

bool BeginsWithStatus(const std::string& line) {
  return line.size() >= 7 && text::UpperCase(line.substr(0, 7)) == "STATUS:";
}

}  // namespace

std::string PhpScriptPath(const std::string& docFolder, const std::string& filePath) {
  std::string name = text::ReplaceAll(filePath, "\\", "/");
  if (!name.empty() && name[0] == '/') return name;
  return text::ReplaceAll(docFolder, "\\", "/") + name;
}

std::string PhpStatus(const std::string& output) {
  std::string block = HeaderBlockOf(output);
  std::size_t start = 0;
  while (start <= block.size()) {
    std::size_t end = block.find('\n', start);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(start, end - start);
    if (BeginsWithStatus(line)) {
      std::string value = text::Trim(line.substr(7));
      // A Status line without a value would make no status line at all.
      if (!value.empty()) return value;
      break;
    }
    start = end + 1;
  }
  return "200 OK";
}

std::string PhpAnswer(const std::string& output) {
  if (output.empty()) return {};
  return "HTTP/1.0 " + PhpStatus(output) + "\r\n" + output;
}

}  // namespace http_server

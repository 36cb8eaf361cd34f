// What tests of the demonstration library send it and read back: its exception page, the id
// of the page an answer carries, a one-file upload, file data, and the unnamed files in which
// a process keeps the bodies on their way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zeviq_test {

// The exception page of the library for a failure with this message.
inline std::string ExceptionPage(const std::string& message) {
  return "HTTP/1.0 200 OK\r\n\r\n<html>\r\n   <head>\r\n      <title>ISAPI   ERROR</title>\r\n"
         "      <body>\r\n         <h2>Exception:" +
         message + "</h2>\r\n      </body>\r\n   </head>\r\n</html>\r\n";
}

// The id of the page an answer carries, or the whole answer when it carries no page.
inline std::string PageIdOf(const std::string& answer) {
  const std::string head = "\r\n\r\n<HTML id=\"";
  std::size_t at = answer.find(head);
  if (at == std::string::npos) return answer;
  at += head.size();
  return answer.substr(at, answer.find('"', at) - at);
}

// The multipart body of one file part named "f", after moreParts.
inline std::string UploadBody(const std::string& fileName, const std::string& data,
                              const std::string& moreParts = "") {
  return moreParts + "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + fileName +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--XyZ--\r\n";
}

// A POST of that body to target.
inline std::string UploadPostTo(const std::string& target, const std::string& fileName,
                                const std::string& data) {
  const std::string body = UploadBody(fileName, data);
  return "POST " + target +
         " HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Bytes of a file that differ from one seed to the next and from one place to the next.
inline std::string FileData(std::size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : data) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return data;
}

// The sizes of the files of the process that lie in folder without a name (unlinked, still
// open): the bodies its extension keeps on their way.
inline std::vector<std::uintmax_t> UnnamedFileSizes(pid_t pid, const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::uintmax_t> sizes;
  std::error_code error;
  fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code gone;  // a descriptor may close while it is looked at
    std::string target = fs::read_symlink(it->path(), gone).string();
    if (gone || target.rfind(folder + "/", 0) != 0 || !target.ends_with(" (deleted)")) continue;
    std::uintmax_t size = fs::file_size(it->path(), gone);
    if (!gone) sizes.push_back(size);
  }
  return sizes;
}

}  // namespace zeviq_test

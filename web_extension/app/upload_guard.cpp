/*
 * Decides which uploads may be saved. A name counts as runnable when its last extension,
 * upper-cased, is one of five listed; a folder lies within another when their paths match by whole
 * components; a request's upload folder is returned only when it and the current folder both
 * resolve and the first is not within the second.
 */
#include "web_extension/app/upload_guard.h"

#include <stdlib.h>

#include <array>
#include <memory>

#include "platform/base/text.h"

namespace web_extension {
namespace upload_guard {

namespace {

// The extensions the server's dispatch runs: the extension host's and the PHP branch's.
constexpr std::array<std::string_view, 5> kRunnableExtensions = {".DLL", ".PHP", ".PHP4", ".PHPS",
                                                                 ".PHP5"};

// Stops at one character, so "/" stays "/" rather than empty.
std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The path with every link and "." or ".." resolved; empty when it does not exist.
std::string Resolved(const std::string& path) {
  if (path.empty()) return {};
  // realpath with a null buffer allocates the result with malloc, so free releases it.
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

bool IsRunnableName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // The dot stays in the extension, so "a.php" gives ".PHP".
  std::string extension = text::UpperCase(name.substr(dot));
  for (std::string_view runnable : kRunnableExtensions)
    if (extension == runnable) return true;
  return false;
}

bool LiesWithin(std::string_view inner, std::string_view outer) {
  inner = WithoutTrailingSlashes(inner);
  outer = WithoutTrailingSlashes(outer);
  // Root needs its own case: for "/a" the general test would demand inner[1] be '/', and it is
  // 'a'.
  if (outer == "/") return !inner.empty() && inner.front() == '/';
  if (inner.substr(0, outer.size()) != outer) return false;
  // For "/a/bc" against "/a/b" the next character is 'c', not '/', so it lies outside.
  return inner.size() == outer.size() || inner[outer.size()] == '/';
}

std::string UploadFolderForRequest(const std::string& uploadDir) {
  std::string uploads = Resolved(uploadDir);
  std::string served = Resolved(text::fs_path::GetCurrentDir());
  if (uploads.empty() || served.empty() || LiesWithin(uploads, served)) return {};
  return uploadDir;
}

}  // namespace upload_guard
}  // namespace web_extension

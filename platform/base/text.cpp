/*
 * Byte-string helpers that work on raw bytes and never consult the locale. Trimming treats every
 * byte up to 32 as blank, while case changes and CompareText touch only ASCII letters. Positional
 * helpers count from 1 and clamp instead of failing. Two sets of path splitters are kept apart:
 * request_name splits on backslash and colon, and fs_path splits on slash and also wraps stat,
 * getcwd and chdir.
 */
#include "platform/base/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace text {

std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsBlankChar(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlankChar(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Both ends are trimmed on one view, so only one copy is made. In an all-blank text b reaches e,
// giving the empty text.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (!IsBlankChar(c)) return false;
  return true;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Folds lower case to upper case and returns an unsigned byte, so bytes above 127 compare greater
// than ASCII letters rather than negative.
static unsigned char FoldAscii(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// The first differing folded byte decides, and the result is their difference. Otherwise the
// shorter text is smaller, so "ab" < "ABC" and "aB" equals "Ab".
int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int d = FoldAscii(a[i]) - FoldAscii(b[i]);
    if (d != 0) return d;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Converts find's 0-based result to 1-based, leaving 0 free to mean "not found": Pos("lo",
// "hello") is 4.
std::size_t Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  std::size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : p + 1;
}

// An index below 1 is raised to 1 without shortening count, so Copy("abcdef", -5, 2) gives "ab".
// substr clamps a count past the end, so Copy("abc", 2, 99) gives "bc".
std::string Copy(std::string_view s, long long index, long long count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<long long>(s.size())) return {};
  std::size_t start = static_cast<std::size_t>(index - 1);
  return std::string(s.substr(start, static_cast<std::size_t>(count)));
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Searching resumes after each replacement, so inserted text is never rescanned: replacing "a" by
// "aa" in "aa" gives "aaaa". An empty from returns the text unchanged.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (true) {
    std::size_t p = s.find(from, i);
    if (p == std::string_view::npos) break;
    r.append(s.substr(i, p - i));
    r.append(to);
    i = p + from.size();
  }
  r.append(s.substr(i));
  return r;
}

std::string IntToStr(long long value) { return std::to_string(value); }

// A comma goes before each digit whose remaining count n - i is a multiple of three. For 1234567,
// n is 7, so commas precede i = 1 and i = 4, giving 1,234,567. The sign is removed first and put
// back in front.
std::string FormatThousands(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string r;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r.push_back(',');
    r.push_back(digits[static_cast<std::size_t>(i)]);
  }
  return value < 0 ? "-" + r : r;
}

// The first vsnprintf has no buffer and only measures the length. ap is copied beforehand because
// that first call consumes it. The extra byte holds the NUL that vsnprintf writes, and it is cut
// off afterwards. A zero length or a negative error count gives the empty text.
std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string r;
  if (n > 0) {
    r.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(r.data(), r.size(), fmt, ap2);
    r.resize(static_cast<std::size_t>(n));
  }
  va_end(ap2);
  return r;
}

namespace request_name {

static std::size_t LastDelimiter(std::string_view name, std::string_view delims) {
  std::size_t p = name.find_last_of(delims);
  return p;  // npos when there is none
}

std::string ExtractFilePath(std::string_view name) {
  std::size_t p = LastDelimiter(name, "\\:");
  return p == std::string_view::npos ? std::string() : std::string(name.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view name) {
  std::size_t p = LastDelimiter(name, "\\:");
  return p == std::string_view::npos ? std::string(name) : std::string(name.substr(p + 1));
}

// The search stops at the last '.', '\' or ':', and only a dot there starts an extension: "a.b\c"
// has none, while "c.txt" gives ".txt".
std::string ExtractFileExt(std::string_view name) {
  std::size_t p = LastDelimiter(name, ".\\:");
  if (p == std::string_view::npos || name[p] != '.') return {};
  return std::string(name.substr(p));
}

}  // namespace request_name

namespace fs_path {

std::string ExtractFilePath(std::string_view path) {
  std::size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path) {
  std::size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string(path) : std::string(path.substr(p + 1));
}

// The dot is sought only in the file name part, so "/a.b/c" has no extension.
std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  std::size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

bool FileExists(const std::string& path) {
  // c_str would cut a path at an embedded NUL and test a shorter path, so such a path is refused.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles until the path
  // fits; any other error gives the empty text.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool SetCurrentDir(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  return ::chdir(path.c_str()) == 0;
}

}  // namespace fs_path

}  // namespace text

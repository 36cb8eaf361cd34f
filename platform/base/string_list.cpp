/*
 * Implements the platform's line list. LineCursor splits text into lines, SplitLines collects
 * them, and StringList keeps them in a vector that stays in CompareText order when its order is
 * kSorted. Index checks throw through ThrowListIndex, and name=value lookups split each line at
 * its first '='. Loading reads the whole file with ReadFileBytes and passes the bytes to SetText.
 * Saving joins the lines with Text and hands them to WriteFileBytes, which writes a .tmp file,
 * flushes it and renames it over the target.
 */
#include "platform/base/string_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace platform {

LineCursor::LineCursor(std::string_view text) : text_(text) {}

// Scans from at_ to the first CR, LF, NUL or end of text and returns the bytes before it. Example:
// for "a\r\nb" the first call stops at index 1, moves at_ past both the CR and the LF to 3, and
// returns "a"; the second call reaches the end and returns "b"; the third finds start at the end
// and returns nullopt.
std::optional<std::string_view> LineCursor::Next() {
  // A NUL ends the text, as it ends a string the platform hands on.
  auto endsText = [this](std::size_t at) { return at == text_.size() || text_[at] == '\0'; };
  const std::size_t start = at_;
  std::size_t e = start;
  while (!endsText(e) && text_[e] != '\r' && text_[e] != '\n') ++e;
  // At a NUL or the end, at_ jumps to the size, so every later call returns nullopt and any bytes
  // after a NUL are never seen. A text ending in a line break therefore yields no trailing empty
  // line, and an empty text yields no lines.
  if (endsText(e)) {
    at_ = text_.size();
    if (e == start) return std::nullopt;
    return text_.substr(start, e - start);
  }
  at_ = e + 1;
  // CR followed by LF counts as one break, while a lone CR or LF is a break of its own, so
  // "a\n\rb" gives "a", "" and "b".
  if (text_[e] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
  return text_.substr(start, e - start);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  LineCursor cursor(text);
  while (std::optional<std::string_view> line = cursor.Next()) lines.emplace_back(*line);
  return lines;
}

void StringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndex(index);
}

const std::string& StringList::Get(int index) const {
  CheckIndex(index);
  return lines_[static_cast<std::size_t>(index)];
}

void StringList::Set(int index, std::string value) {
  CheckIndex(index);
  lines_[static_cast<std::size_t>(index)] = std::move(value);
}

// The binary search relies on lines_ already being in CompareText order, which SetOrder and
// SetText establish.
int StringList::SortedPlace(std::string_view line) const {
  // After every equal line, so lines added later come after their equals.
  auto it = std::upper_bound(lines_.begin(), lines_.end(), line,
                             [](std::string_view a, const std::string& b) {
                               return text::CompareText(a, b) < 0;
                             });
  return static_cast<int>(it - lines_.begin());
}

// An unsorted list appends at the end. A sorted list uses SortedPlace: adding "b" to ["A", "B",
// "c"] returns 2, because "b" folds equal to "B" and goes after it.
int StringList::Add(std::string line) {
  int index = order_ == Order::kSorted ? SortedPlace(line) : Count();
  lines_.insert(lines_.begin() + index, std::move(line));
  return index;
}

// Unlike CheckIndex, this allows index equal to Count so that a line can go at the end; the list's
// order is not consulted.
void StringList::Insert(int index, std::string line) {
  if (index < 0 || index > Count()) ThrowListIndex(index);
  lines_.insert(lines_.begin() + index, std::move(line));
}

void StringList::Delete(int index) {
  CheckIndex(index);
  lines_.erase(lines_.begin() + index);
}

// stable_sort keeps lines that compare equal in their current relative order. Switching to
// kUnsorted leaves the lines where they are.
void StringList::SetOrder(Order order) {
  order_ = order;
  if (order_ == Order::kSorted)
    std::stable_sort(lines_.begin(), lines_.end(), [](const std::string& a, const std::string& b) {
      return text::CompareText(a, b) < 0;
    });
}

int StringList::IndexOf(std::string_view line) const {
  for (int i = 0; i < Count(); ++i)
    if (lines_[static_cast<std::size_t>(i)] == line) return i;
  return -1;
}

// Compares with SameText, so "ABC" finds "abc"; IndexOf above needs the exact bytes.
int StringList::IndexOfText(std::string_view line) const {
  for (int i = 0; i < Count(); ++i)
    if (text::SameText(lines_[static_cast<std::size_t>(i)], line)) return i;
  return -1;
}

// A line without '=' has an empty name and value. With several '=', the name ends at the first, so
// "a=b=c" gives name "a" and value "b=c".
std::string StringList::Name(int index) const {
  const std::string& line = Get(index);
  std::size_t p = line.find('=');
  return p == std::string::npos ? std::string() : line.substr(0, p);
}

std::string StringList::ValueFromIndex(int index) const {
  const std::string& line = Get(index);
  std::size_t p = line.find('=');
  return p == std::string::npos ? std::string() : line.substr(p + 1);
}

// Lines without '=' are skipped, not compared as a whole. When names repeat, the first matching
// line wins.
int StringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = lines_[static_cast<std::size_t>(i)];
    std::size_t p = line.find('=');
    if (p != std::string::npos && text::SameText(std::string_view(line).substr(0, p), name))
      return i;
  }
  return -1;
}

// An absent name and a name with an empty value both give the empty text.
std::string StringList::Value(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void StringList::SetText(std::string_view textValue) {
  lines_ = SplitLines(textValue);
  if (order_ == Order::kSorted) SetOrder(order_);
}

// Every line, the last included, gets CR LF. SetText(Text()) therefore gives back the same lines,
// as long as none contains a CR, LF or NUL.
std::string StringList::Text() const {
  std::string r;
  for (const auto& line : lines_) {
    r += line;
    r += "\r\n";
  }
  return r;
}

// The descriptor is closed on both the normal and the throwing path before the result or the
// exception leaves.
std::string ReadFileBytes(const std::string& fileName) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileOpen(fileName, errno);
  try {
    std::string data = ReadOpenFileBytes(fd, fileName);
    ::close(fd);
    return data;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::string ReadOpenFileBytes(int fd, const std::string& fileName) {
  // One allocation of the size the file has now; a file that grows meanwhile is read to its
  // end all the same, and one that shrinks gives what it still holds.
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    expected = static_cast<std::size_t>(info.st_size);
  // The buffer has one spare byte beyond the expected size. For a file of unchanged size, the
  // final read that returns 0 still has room, so the buffer is not doubled just to find the end.
  // Non-regular files start with one byte and grow by doubling.
  std::string data(expected + 1, '\0');
  std::size_t filled = 0;
  while (true) {
    if (filled == data.size()) data.resize(data.size() * 2);
    ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
    // An interrupted read is retried; any other error throws with the current errno.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFileOpen(fileName, errno);
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  data.resize(filled);
  return data;
}

void WriteFileBytes(const std::string& fileName, std::string_view bytes) {
  std::string tmp = fileName + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileCreate(fileName, errno);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop continues from done until all are written.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      ThrowFileCreate(fileName, err);
    }
    done += static_cast<std::size_t>(n);
  }
  // The descriptor is closed whether or not the flush succeeded.
  int flushError = ::fsync(fd) != 0 ? errno : 0;
  // A close error is reported only when fsync succeeded, so the earlier errno is the one thrown.
  if (::close(fd) != 0 && flushError == 0) flushError = errno;
  if (flushError != 0) {
    ::unlink(tmp.c_str());
    ThrowFileCreate(fileName, flushError);
  }
  if (::rename(tmp.c_str(), fileName.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    ThrowFileCreate(fileName, err);
  }
}

void StringList::LoadFromFile(const std::string& fileName) { SetText(ReadFileBytes(fileName)); }

void StringList::SaveToFile(const std::string& fileName) const { WriteFileBytes(fileName, Text()); }

}  // namespace platform

// A list of texts with the platform's line rules: a line ends at CR LF, a lone CR or a lone
// LF; a NUL byte ends the text; every saved line ends with CR LF. Name=value lookup ignores
// the letter case of ASCII letters. A sorted list keeps its order as the platform's list box
// does (ASCII letters compared without regard to case) and allows duplicates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StringList {
 public:
  enum class Order { kUnsorted, kSorted };

  StringList() = default;
  explicit StringList(Order order) : order_(order) {}
  StringList(std::initializer_list<std::string> lines) : lines_(lines) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  bool Empty() const { return lines_.empty(); }
  // Fails with EListError "List index out of bounds (%d)".
  const std::string& Get(int index) const;
  void Set(int index, std::string value);
  const std::string& operator[](int index) const { return Get(index); }

  // Appends, or puts the line in its sorted place; answers its index.
  int Add(std::string line);
  void Insert(int index, std::string line);
  void Delete(int index);
  void Clear() { lines_.clear(); }

  Order GetOrder() const { return order_; }
  void SetOrder(Order order);

  // Exact, case-sensitive match; -1 when absent.
  int IndexOf(std::string_view line) const;
  // Match without regard to ASCII letter case; -1 when absent.
  int IndexOfText(std::string_view line) const;

  // Name=value access: the name is the text before the first "=".
  int IndexOfName(std::string_view name) const;
  std::string Name(int index) const;
  std::string ValueFromIndex(int index) const;
  // The value of the first line whose name equals name (ASCII case ignored); empty if none.
  std::string Value(std::string_view name) const;

  // Replaces the lines by those of text (line rules above).
  void SetText(std::string_view text);
  // Every line followed by CR LF.
  std::string Text() const;

  // Reads a file whole; fails with EFOpenError.
  void LoadFromFile(const std::string& fileName);
  // Writes the file whole through a ".tmp" file beside it that is flushed and renamed over
  // it, so a crash never leaves it cut short; fails with EFCreateError naming fileName.
  void SaveToFile(const std::string& fileName) const;

  const std::vector<std::string>& Lines() const { return lines_; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

 private:
  void CheckIndex(int index) const;
  int SortedPlace(std::string_view line) const;

  std::vector<std::string> lines_;
  Order order_ = Order::kUnsorted;
};

// The platform's line splitting on its own, for callers that split received text.
std::vector<std::string> SplitLines(std::string_view text);

// The lines SplitLines gives, one at a time and as views into the text, for a caller that
// needs only the first few lines of a long text: nothing is copied, and the text beyond the
// last line asked for is not scanned.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text);
  // The next line; nullopt once every line has been given.
  std::optional<std::string_view> Next();

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Whole-file byte I/O with the platform's errors (EFOpenError, EFCreateError). WriteFile
// replaces the file atomically as SaveToFile does.
std::string ReadFileBytes(const std::string& fileName);
// The same for a file the caller has opened (and closes).
std::string ReadOpenFileBytes(int fd, const std::string& fileName);
void WriteFileBytes(const std::string& fileName, std::string_view bytes);

}  // namespace platform

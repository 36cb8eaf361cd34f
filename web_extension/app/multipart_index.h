// Where the multipart parser's fixed texts stand in one body. The parser asks for the first
// occurrence at or after a position again and again, from every part; answering from lists
// of positions, each found in one pass over the body the first time it is asked for, instead
// of scanning on to the body's end keeps the whole parse linear in the body's size.
// Positions are 1-based; 0 means none.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace web_extension {
namespace multipart {

// CR LF followed by "Content-Disposition: form-data; name=".
inline constexpr std::string_view kPartHeader = "\r\nContent-Disposition: form-data; name=";
// What follows the quoted name in the header of a file part.
inline constexpr std::string_view kFileNameTag = "; filename=\"";
inline constexpr std::string_view kContentTypeLine = "\r\nContent-Type: ";
inline constexpr std::string_view kHeaderEnd = "\r\n\r\n";
inline constexpr std::string_view kLineEnd = "\r\n";

class BodyIndex {
 public:
  enum class Marker { kPart, kContentType, kHeaderBlockEnd, kLineBreak, kDelimiter };

  // delimiter is the body's delimiter line, or empty when it has none. The body must outlive
  // the index.
  BodyIndex(std::string_view body, std::string_view delimiter);
  BodyIndex(const BodyIndex&) = delete;
  BodyIndex& operator=(const BodyIndex&) = delete;

  // The first marker that starts at or after offset (below 1 counts as 1) and lies wholly
  // inside the body. The delimiter marker is CR LF followed by the delimiter line.
  std::size_t Next(Marker marker, std::size_t offset) const;
  // The first part header at or after offset that the quoted name follows at once: the value
  // header of that name.
  std::size_t NextValueHeader(std::string_view name, std::size_t offset) const;
  // The first value header of name at or after offset that the file name tag follows: the
  // file header of that name; with the first double quote after it, where the client's
  // file name ends (0 when there is none).
  struct FileHeader {
    std::size_t at = 0;
    std::size_t fileNameEnd = 0;
  };
  FileHeader NextFileHeader(std::string_view name, std::size_t offset) const;

 private:
  using Positions = std::vector<std::size_t>;

  const Positions& PositionsOf(Marker marker) const;
  std::optional<std::string_view> DirectNameAt(std::size_t header) const;
  const std::unordered_map<std::string_view, Positions>& ValueHeaders() const;
  const std::unordered_map<std::string_view, std::vector<FileHeader>>& FileHeaders() const;

  std::string_view body_;
  std::string delimiterMarker_;
  mutable std::array<std::optional<Positions>, 5> markers_;
  mutable std::array<std::size_t, 5> hints_{};
  mutable std::optional<std::unordered_map<std::string_view, Positions>> valueHeaders_;
  mutable std::optional<std::unordered_map<std::string_view, std::vector<FileHeader>>> fileHeaders_;
};

}  // namespace multipart
}  // namespace web_extension

// Where the multipart parser's fixed texts stand in one body. The parser asks for the first
// occurrence at or after a position again and again, from every part. A fixed text is found
// by a forward search that keeps its last answer and where nothing more follows, so no
// position is stored per occurrence; a search may also stop at a limit, so that a part's
// searches never run past its end. The parts by name are kept in vectors sorted by name:
// names the client chose cost a binary search, whatever they are.
// Positions are 1-based; 0 means none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web_extension {
namespace multipart {

// CR LF followed by "Content-Disposition: form-data; name=".
inline constexpr std::string_view kPartHeader = "\r\nContent-Disposition: form-data; name=";
// What follows the quoted name in the header of a file part.
inline constexpr std::string_view kFileNameTag = "; filename=\"";
inline constexpr std::string_view kHeaderEnd = "\r\n\r\n";
inline constexpr std::string_view kLineEnd = "\r\n";

// The first double quote at or after from (0-based) that no backslash stands right before,
// where a quoted name ends: a \" inside the quotes belongs to the name. npos when there is none.
std::size_t ClosingQuote(std::string_view body, std::size_t from);

// The first occurrence of one fixed text at or after a position. It keeps what it learnt:
// where its last answer stands (nothing starts between that question and that answer), and
// from where on nothing starts at all.
class MarkerSearch {
 public:
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

  MarkerSearch(std::string_view body, std::string_view text);

  // The first occurrence that starts at or after from (below 1 counts as 1), at or before
  // last, and lies wholly inside the body.
  std::size_t Next(std::size_t from, std::size_t last = kNoLimit) const;

 private:
  std::string_view body_;
  std::string_view text_;
  mutable std::size_t askedFrom_ = 0;
  mutable std::size_t answer_ = 0;
  mutable std::size_t noneFrom_;
};

class BodyIndex {
 public:
  enum class Marker { kPart, kHeaderBlockEnd, kLineBreak, kDelimiter };

  // delimiter is the body's delimiter line, or empty when it has none. The body must outlive
  // the index.
  BodyIndex(std::string_view body, std::string_view delimiter);
  BodyIndex(const BodyIndex&) = delete;
  BodyIndex& operator=(const BodyIndex&) = delete;

  std::string_view Body() const { return body_; }

  // The first marker that starts at or after offset (below 1 counts as 1), at or before
  // last, and lies wholly inside the body. The delimiter marker is CR LF followed by the
  // delimiter line.
  std::size_t Next(Marker marker, std::size_t offset,
                   std::size_t last = MarkerSearch::kNoLimit) const;
  // The first line break at or after the body's length less 100 (from 1 when that is below
  // 1): where file data ends that no delimiter follows.
  std::size_t TailLineBreak() const;
  // Whether a header-block end starts at or after offset: whether file data can begin
  // after offset.
  bool HasDataStartAfter(std::size_t offset) const;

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
  const MarkerSearch& SearchOf(Marker marker) const;
  std::optional<std::string_view> DirectNameAt(std::size_t header) const;
  std::optional<std::size_t> FileNameEndAfter(std::string_view name) const;
  // A value header's name in the body, and for a file header where the client's file name
  // ends; the header's position follows from where the name stands.
  struct NamedFileHeader {
    std::string_view name;
    std::size_t fileNameEnd = 0;
  };
  std::size_t HeaderOf(std::string_view name) const;
  template <typename Entry, typename NameOf>
  typename std::vector<Entry>::const_iterator FirstOfNameFrom(const std::vector<Entry>& entries,
                                                              std::string_view name,
                                                              std::size_t offset,
                                                              NameOf nameOf) const;
  template <typename Visit>
  void ForEachValueHeader(Visit visit) const;
  const std::vector<std::string_view>& ValueHeaders() const;
  const std::vector<NamedFileHeader>& FileHeaders() const;
  std::size_t LastHeaderBlockEnd() const;

  std::string_view body_;
  std::string delimiterMarker_;
  MarkerSearch part_;
  MarkerSearch headerBlockEnd_;
  MarkerSearch lineBreak_;
  MarkerSearch delimiter_;
  mutable std::optional<std::size_t> tailLineBreak_;
  mutable std::optional<std::size_t> lastHeaderBlockEnd_;
  // The names of value headers and of file headers, each sorted by name and then by
  // position; built the first time they are asked for.
  mutable std::optional<std::vector<std::string_view>> valueHeaders_;
  mutable std::optional<std::vector<NamedFileHeader>> fileHeaders_;
  mutable std::size_t lastFileHeader_ = 0;
};

}  // namespace multipart
}  // namespace web_extension

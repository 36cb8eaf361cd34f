#include "web_extension/app/multipart_index.h"

#include <string.h>

#include <algorithm>

namespace web_extension {
namespace multipart {

namespace {

// The last occurrence of text that starts at or before last (0-based), or npos. It looks
// for the text's final byte from the end backwards, so it passes over a stretch without
// that byte at the speed of memrchr.
std::size_t LastOccurrence(std::string_view body, std::string_view text, std::size_t last) {
  if (text.empty() || body.size() < text.size()) return std::string_view::npos;
  const std::size_t tail = text.size() - 1;
  // The final byte of a candidate lies before end.
  std::size_t end = std::min(last, body.size() - text.size()) + text.size();
  while (end > tail) {
    const void* hit = memrchr(body.data() + tail, text.back(), end - tail);
    if (hit == nullptr) break;
    std::size_t finalByte = static_cast<std::size_t>(static_cast<const char*>(hit) - body.data());
    if (body.substr(finalByte - tail, text.size()) == text) return finalByte - tail;
    end = finalByte;
  }
  return std::string_view::npos;
}

// The first occurrence of text that starts at or after from (0-based), or npos: glibc's
// memmem, which skips ahead by pairs of bytes where a byte-by-byte search would stop at
// every CR of a body of line ends.
std::size_t FirstOccurrence(std::string_view body, std::string_view text, std::size_t from) {
  if (text.empty() || from >= body.size()) return std::string_view::npos;
  const void* hit = memmem(body.data() + from, body.size() - from, text.data(), text.size());
  return hit == nullptr
             ? std::string_view::npos
             : static_cast<std::size_t>(static_cast<const char*>(hit) - body.data());
}

}  // namespace

MarkerSearch::MarkerSearch(std::string_view body, std::string_view text)
    : body_(body), text_(text), noneFrom_(body.size() + 1) {}

// Each answer is found by one forward search from the question. What a search saw stays
// known: nothing starts between its question and its answer, and a search that ran to the
// body's end saw nothing more from its question on. The parser's searches either move its
// position past the stretch they saw or find nothing to the end, so no stretch of the body
// is searched again and again.
std::size_t MarkerSearch::Next(std::size_t from, std::size_t last) const {
  from = std::max<std::size_t>(from, 1);
  if (text_.empty() || from >= noneFrom_) return 0;
  if (answer_ != 0 && askedFrom_ <= from && from <= answer_) return answer_ <= last ? answer_ : 0;
  const std::size_t latest = std::min(last, noneFrom_ - 1);
  if (from > latest) return 0;
  // Only occurrences that start at or before latest lie in this view.
  std::string_view view = body_.substr(0, std::min(body_.size(), latest - 1 + text_.size()));
  std::size_t at = FirstOccurrence(view, text_, from - 1);
  if (at != std::string_view::npos) {
    askedFrom_ = from;
    answer_ = at + 1;
    return answer_;
  }
  if (latest == noneFrom_ - 1) noneFrom_ = from;
  return 0;
}

BodyIndex::BodyIndex(std::string_view body, std::string_view delimiter)
    : body_(body),
      delimiterMarker_(delimiter.empty() ? std::string()
                                         : std::string(kLineEnd) + std::string(delimiter)),
      part_(body, kPartHeader),
      contentType_(body, kContentTypeLine),
      headerBlockEnd_(body, kHeaderEnd),
      lineBreak_(body, kLineEnd),
      delimiter_(body, delimiterMarker_) {}

const MarkerSearch& BodyIndex::SearchOf(Marker marker) const {
  switch (marker) {
    case Marker::kPart:
      return part_;
    case Marker::kContentType:
      return contentType_;
    case Marker::kHeaderBlockEnd:
      return headerBlockEnd_;
    case Marker::kLineBreak:
      return lineBreak_;
    case Marker::kDelimiter:
      break;
  }
  return delimiter_;
}

std::size_t BodyIndex::Next(Marker marker, std::size_t offset, std::size_t last) const {
  return SearchOf(marker).Next(offset, last);
}

std::size_t BodyIndex::TailLineBreak() const {
  if (!tailLineBreak_) {
    std::size_t from = body_.size() > 100 ? body_.size() - 100 : 1;
    std::size_t at = body_.find(kLineEnd, from - 1);
    tailLineBreak_ = at == std::string_view::npos ? 0 : at + 1;
  }
  return *tailLineBreak_;
}

// The last content-type line that a header-block end follows at or after its end; 0 when
// there is none. File data can begin after an offset exactly when it lies at or before it.
std::size_t BodyIndex::LastUsefulContentType() const {
  if (!lastUsefulContentType_) {
    lastUsefulContentType_ = 0;
    std::size_t headerEnd = LastOccurrence(body_, kHeaderEnd, body_.size());
    if (headerEnd != std::string_view::npos && headerEnd >= kContentTypeLine.size()) {
      std::size_t c =
          LastOccurrence(body_, kContentTypeLine, headerEnd - kContentTypeLine.size());
      if (c != std::string_view::npos) lastUsefulContentType_ = c + 1;
    }
  }
  return *lastUsefulContentType_;
}

bool BodyIndex::HasDataStartAfter(std::size_t offset) const {
  std::size_t last = LastUsefulContentType();
  return last != 0 && std::max<std::size_t>(offset, 1) <= last;
}

// A value header is a part header whose next byte is a double quote; its name runs to the
// next double quote, so a name never holds one and each header has at most one name.
std::optional<std::string_view> BodyIndex::DirectNameAt(std::size_t header) const {
  std::size_t open = header - 1 + kPartHeader.size();
  if (open >= body_.size() || body_[open] != '"') return std::nullopt;
  std::size_t close = body_.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return body_.substr(open + 1, close - open - 1);
}

// Calls visit(header, name) for every value header in body order. Each scan for a closing
// quote starts just after a quote and stops at the next one.
template <typename Visit>
void BodyIndex::ForEachValueHeader(Visit visit) const {
  for (std::size_t at = FirstOccurrence(body_, kPartHeader, 0); at != std::string_view::npos;
       at = FirstOccurrence(body_, kPartHeader, at + 1))
    if (std::optional<std::string_view> name = DirectNameAt(at + 1)) visit(at + 1, *name);
}

namespace {

// Entries sorted by the name of their header and then by position; the first entry of name
// at or after offset, or end.
template <typename Entry, typename PositionOf, typename NameOf>
typename std::vector<Entry>::const_iterator FirstOfNameFrom(const std::vector<Entry>& entries,
                                                            std::string_view name,
                                                            std::size_t offset, PositionOf at,
                                                            NameOf nameOf) {
  offset = std::max<std::size_t>(offset, 1);
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [&](const Entry& entry, std::string_view wanted) {
                               int order = nameOf(entry).compare(wanted);
                               return order < 0 || (order == 0 && at(entry) < offset);
                             });
  return it != entries.end() && nameOf(*it) == name ? it : entries.end();
}

}  // namespace

std::size_t BodyIndex::NextValueHeader(std::string_view name, std::size_t offset) const {
  // The part a pass reads is nearly always the value header asked for; no part header stands
  // between offset and it.
  std::size_t first = Next(Marker::kPart, offset);
  if (first == 0) return 0;
  if (DirectNameAt(first) == name) return first;
  const std::vector<std::size_t>& headers = ValueHeaders();
  auto it = FirstOfNameFrom(
      headers, name, offset, [](std::size_t at) { return at; },
      [this](std::size_t at) { return NameAt(at); });
  return it == headers.end() ? 0 : *it;
}

BodyIndex::FileHeader BodyIndex::NextFileHeader(std::string_view name, std::size_t offset) const {
  const std::vector<FileHeader>& headers = FileHeaders();
  auto it = FirstOfNameFrom(
      headers, name, offset, [](const FileHeader& h) { return h.at; },
      [this](const FileHeader& h) { return NameAt(h.at); });
  return it == headers.end() ? FileHeader{} : *it;
}

bool BodyIndex::ByNameThenPosition(std::size_t a, std::size_t b) const {
  int order = NameAt(a).compare(NameAt(b));
  return order < 0 || (order == 0 && a < b);
}

const std::vector<std::size_t>& BodyIndex::ValueHeaders() const {
  if (valueHeaders_) return *valueHeaders_;
  valueHeaders_.emplace();
  ForEachValueHeader([this](std::size_t at, std::string_view) { valueHeaders_->push_back(at); });
  std::sort(valueHeaders_->begin(), valueHeaders_->end(),
            [this](std::size_t a, std::size_t b) { return ByNameThenPosition(a, b); });
  return *valueHeaders_;
}

const std::vector<BodyIndex::FileHeader>& BodyIndex::FileHeaders() const {
  if (fileHeaders_) return *fileHeaders_;
  fileHeaders_.emplace();
  ForEachValueHeader([this](std::size_t at, std::string_view name) {
    // 0-based: the closing quote of the name, then the tag, then the client's file name.
    std::size_t close = static_cast<std::size_t>(name.data() - body_.data()) + name.size();
    if (body_.substr(close + 1, kFileNameTag.size()) != kFileNameTag) return;
    std::size_t fileNameEnd = body_.find('"', close + 1 + kFileNameTag.size());
    fileHeaders_->push_back({at, fileNameEnd == std::string_view::npos ? 0 : fileNameEnd + 1});
  });
  std::sort(fileHeaders_->begin(), fileHeaders_->end(),
            [this](const FileHeader& a, const FileHeader& b) {
              return ByNameThenPosition(a.at, b.at);
            });
  return *fileHeaders_;
}

}  // namespace multipart
}  // namespace web_extension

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

// The first occurrence of text that starts at or after from (0-based), or npos. Most
// answers lie close by, where a plain search is quickest; further on, glibc's memmem skips
// ahead by pairs of bytes where a plain search would stop at every CR of a body of line
// ends.
std::size_t FirstOccurrence(std::string_view body, std::string_view text, std::size_t from) {
  constexpr std::size_t kNear = 256;
  if (text.empty() || from >= body.size()) return std::string_view::npos;
  std::string_view near = body.substr(0, std::min(body.size(), from + kNear + text.size() - 1));
  std::size_t at = near.find(text, from);
  if (at != std::string_view::npos || near.size() == body.size()) return at;
  const std::size_t farFrom = from + kNear;
  const void* hit = memmem(body.data() + farFrom, body.size() - farFrom, text.data(), text.size());
  return hit == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - body.data());
}

}  // namespace

std::size_t ClosingQuote(std::string_view body, std::size_t from) {
  for (std::size_t at = body.find('"', from); at != std::string_view::npos;
       at = body.find('"', at + 1))
    if (at == from || body[at - 1] != '\\') return at;
  return std::string_view::npos;
}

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
      headerBlockEnd_(body, kHeaderEnd),
      lineBreak_(body, kLineEnd),
      delimiter_(body, delimiterMarker_) {}

const MarkerSearch& BodyIndex::SearchOf(Marker marker) const {
  switch (marker) {
    case Marker::kPart:
      return part_;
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

// Where the last header-block end starts; 0 when there is none. File data can begin after an
// offset exactly when it lies at or before it.
std::size_t BodyIndex::LastHeaderBlockEnd() const {
  if (!lastHeaderBlockEnd_) {
    std::size_t at = LastOccurrence(body_, kHeaderEnd, body_.size());
    lastHeaderBlockEnd_ = at == std::string_view::npos ? 0 : at + 1;
  }
  return *lastHeaderBlockEnd_;
}

bool BodyIndex::HasDataStartAfter(std::size_t offset) const {
  std::size_t last = LastHeaderBlockEnd();
  return last != 0 && std::max<std::size_t>(offset, 1) <= last;
}

// A value header is a part header whose next byte is a double quote; its name runs to the
// next double quote that no backslash stands before, so each header has at most one name.
// The opening quote of every value header is such a quote (a "=" stands before it): a
// name's scan ends at the next value header at the latest.
std::optional<std::string_view> BodyIndex::DirectNameAt(std::size_t header) const {
  std::size_t open = header - 1 + kPartHeader.size();
  if (open >= body_.size() || body_[open] != '"') return std::nullopt;
  std::size_t close = ClosingQuote(body_, open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return body_.substr(open + 1, close - open - 1);
}

// Whether the file name tag follows the value header's name: where the client's file name
// then ends (0 when no double quote follows), else nothing.
std::optional<std::size_t> BodyIndex::FileNameEndAfter(std::string_view name) const {
  // 0-based: the closing quote of the name, then the tag, then the client's file name.
  std::size_t close = static_cast<std::size_t>(name.data() - body_.data()) + name.size();
  if (body_.substr(close + 1, kFileNameTag.size()) != kFileNameTag) return std::nullopt;
  std::size_t fileNameEnd = ClosingQuote(body_, close + 1 + kFileNameTag.size());
  return fileNameEnd == std::string_view::npos ? 0 : fileNameEnd + 1;
}

// Calls visit(header, name) for every value header in body order. Each scan for a closing
// quote starts just after a quote and stops before the next value header's name.
template <typename Visit>
void BodyIndex::ForEachValueHeader(Visit visit) const {
  for (std::size_t at = FirstOccurrence(body_, kPartHeader, 0); at != std::string_view::npos;
       at = FirstOccurrence(body_, kPartHeader, at + 1))
    if (std::optional<std::string_view> name = DirectNameAt(at + 1)) visit(at + 1, *name);
}

std::size_t BodyIndex::HeaderOf(std::string_view name) const {
  return static_cast<std::size_t>(name.data() - body_.data()) - kPartHeader.size();
}

// Names sorted by text and then by position in the body: the first one that equals name and
// whose header starts at or after offset, or end.
template <typename Entry, typename NameOf>
typename std::vector<Entry>::const_iterator BodyIndex::FirstOfNameFrom(
    const std::vector<Entry>& entries, std::string_view name, std::size_t offset,
    NameOf nameOf) const {
  offset = std::max<std::size_t>(offset, 1);
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [&](const Entry& entry, std::string_view wanted) {
                               int order = nameOf(entry).compare(wanted);
                               return order < 0 || (order == 0 && HeaderOf(nameOf(entry)) < offset);
                             });
  return it != entries.end() && nameOf(*it) == name ? it : entries.end();
}

namespace {

bool ByNameThenPosition(std::string_view a, std::string_view b) {
  int order = a.compare(b);
  return order < 0 || (order == 0 && a.data() < b.data());
}

}  // namespace

std::size_t BodyIndex::NextValueHeader(std::string_view name, std::size_t offset) const {
  // The part a pass reads is nearly always the value header asked for; no part header stands
  // between offset and it.
  std::size_t first = Next(Marker::kPart, offset);
  if (first == 0) return 0;
  if (DirectNameAt(first) == name) return first;
  const std::vector<std::string_view>& names = ValueHeaders();
  auto it = FirstOfNameFrom(names, name, offset, [](std::string_view n) { return n; });
  return it == names.end() ? 0 : HeaderOf(*it);
}

BodyIndex::FileHeader BodyIndex::NextFileHeader(std::string_view name, std::size_t offset) const {
  const std::vector<NamedFileHeader>& headers = FileHeaders();
  if (headers.empty() || std::max<std::size_t>(offset, 1) > lastFileHeader_) return {};
  // As with value headers, the part a pass reads is nearly always the one asked for.
  std::size_t first = Next(Marker::kPart, offset);
  if (first == 0) return {};
  if (std::optional<std::string_view> direct = DirectNameAt(first); direct == name) {
    if (std::optional<std::size_t> end = FileNameEndAfter(*direct)) return {first, *end};
  }
  auto it = FirstOfNameFrom(headers, name, offset, [](const NamedFileHeader& h) { return h.name; });
  return it == headers.end() ? FileHeader{} : FileHeader{HeaderOf(it->name), it->fileNameEnd};
}

const std::vector<std::string_view>& BodyIndex::ValueHeaders() const {
  if (valueHeaders_) return *valueHeaders_;
  valueHeaders_.emplace();
  ForEachValueHeader(
      [this](std::size_t, std::string_view name) { valueHeaders_->push_back(name); });
  std::sort(valueHeaders_->begin(), valueHeaders_->end(), ByNameThenPosition);
  return *valueHeaders_;
}

const std::vector<BodyIndex::NamedFileHeader>& BodyIndex::FileHeaders() const {
  if (fileHeaders_) return *fileHeaders_;
  fileHeaders_.emplace();
  ForEachValueHeader([this](std::size_t at, std::string_view name) {
    if (std::optional<std::size_t> end = FileNameEndAfter(name)) {
      fileHeaders_->push_back({name, *end});
      lastFileHeader_ = at;
    }
  });
  std::sort(fileHeaders_->begin(), fileHeaders_->end(),
            [](const NamedFileHeader& a, const NamedFileHeader& b) {
              return ByNameThenPosition(a.name, b.name);
            });
  return *fileHeaders_;
}

}  // namespace multipart
}  // namespace web_extension

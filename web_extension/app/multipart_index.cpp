#include "web_extension/app/multipart_index.h"

#include <algorithm>

namespace web_extension {
namespace multipart {

namespace {

std::size_t FirstAtOrAfter(const std::vector<std::size_t>& positions, std::size_t offset) {
  auto it = std::lower_bound(positions.begin(), positions.end(), std::max<std::size_t>(offset, 1));
  return it == positions.end() ? 0 : *it;
}

// The same, searched from where the last answer stood: the parse asks with offsets that
// mostly grow a little from one question to the next, so the search gallops forward from
// there instead of halving the whole list each time.
std::size_t FirstAtOrAfter(const std::vector<std::size_t>& positions, std::size_t offset,
                           std::size_t& hint) {
  offset = std::max<std::size_t>(offset, 1);
  const std::size_t n = positions.size();
  std::size_t low = 0;   // every position before low lies before offset
  std::size_t high = n;  // the answer's index is at most high (n: none)
  if (hint < n && positions[hint] < offset) {
    low = hint + 1;
    std::size_t step = 1;
    while (low + step <= n && positions[low + step - 1] < offset) {
      low += step;
      step *= 2;
    }
    high = std::min(n, low + step - 1);
  } else if (hint < n && (hint == 0 || positions[hint - 1] < offset)) {
    low = high = hint;
  } else {
    high = std::min(hint, n);
  }
  auto it = std::lower_bound(positions.begin() + static_cast<std::ptrdiff_t>(low),
                             positions.begin() + static_cast<std::ptrdiff_t>(high), offset);
  hint = static_cast<std::size_t>(it - positions.begin());
  return hint == n ? 0 : positions[hint];
}

}  // namespace

BodyIndex::BodyIndex(std::string_view body, std::string_view delimiter) : body_(body) {
  if (!delimiter.empty()) delimiterMarker_ = std::string(kLineEnd) + std::string(delimiter);
}

// Every occurrence, overlapping ones too (CR LF CR LF CR LF holds two header ends).
const BodyIndex::Positions& BodyIndex::PositionsOf(Marker marker) const {
  std::optional<Positions>& positions = markers_[static_cast<std::size_t>(marker)];
  if (positions) return *positions;
  static constexpr std::array<std::string_view, 4> kTexts = {kPartHeader, kContentTypeLine,
                                                             kHeaderEnd, kLineEnd};
  std::string_view text = marker == Marker::kDelimiter ? std::string_view(delimiterMarker_)
                                                       : kTexts[static_cast<std::size_t>(marker)];
  positions.emplace();
  if (text.empty()) return *positions;
  for (std::size_t at = body_.find(text); at != std::string_view::npos;
       at = body_.find(text, at + 1))
    positions->push_back(at + 1);
  return *positions;
}

std::size_t BodyIndex::Next(Marker marker, std::size_t offset) const {
  const Positions& positions = PositionsOf(marker);
  return FirstAtOrAfter(positions, offset, hints_[static_cast<std::size_t>(marker)]);
}

// A value header is a part header whose next byte is a double quote; its name runs to the
// next double quote, so a name never holds one and each header has at most one name. Each
// scan for the closing quote starts just after a quote and stops at the next one.
std::optional<std::string_view> BodyIndex::DirectNameAt(std::size_t header) const {
  std::size_t open = header - 1 + kPartHeader.size();
  if (open >= body_.size() || body_[open] != '"') return std::nullopt;
  std::size_t close = body_.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return body_.substr(open + 1, close - open - 1);
}

std::size_t BodyIndex::NextValueHeader(std::string_view name, std::size_t offset) const {
  // The part a pass reads is nearly always the value header asked for; no part header stands
  // between offset and it.
  std::size_t first = Next(Marker::kPart, offset);
  if (first == 0) return 0;
  if (DirectNameAt(first) == name) return first;
  const auto& byName = ValueHeaders();
  auto found = byName.find(name);
  return found == byName.end() ? 0 : FirstAtOrAfter(found->second, offset);
}

BodyIndex::FileHeader BodyIndex::NextFileHeader(std::string_view name, std::size_t offset) const {
  const auto& byName = FileHeaders();
  if (byName.empty()) return {};
  auto found = byName.find(name);
  if (found == byName.end()) return {};
  const std::vector<FileHeader>& file = found->second;
  auto it = std::lower_bound(file.begin(), file.end(), std::max<std::size_t>(offset, 1),
                             [](const FileHeader& h, std::size_t at) { return h.at < at; });
  return it == file.end() ? FileHeader{} : *it;
}

const std::unordered_map<std::string_view, BodyIndex::Positions>& BodyIndex::ValueHeaders() const {
  if (valueHeaders_) return *valueHeaders_;
  valueHeaders_.emplace();
  for (std::size_t header : PositionsOf(Marker::kPart))
    if (std::optional<std::string_view> name = DirectNameAt(header))
      (*valueHeaders_)[*name].push_back(header);
  return *valueHeaders_;
}

const std::unordered_map<std::string_view, std::vector<BodyIndex::FileHeader>>&
BodyIndex::FileHeaders() const {
  if (fileHeaders_) return *fileHeaders_;
  fileHeaders_.emplace();
  for (std::size_t header : PositionsOf(Marker::kPart)) {
    std::optional<std::string_view> name = DirectNameAt(header);
    if (!name) continue;
    // 0-based: the closing quote of the name, then the tag, then the client's file name.
    std::size_t close = static_cast<std::size_t>(name->data() - body_.data()) + name->size();
    if (body_.substr(close + 1, kFileNameTag.size()) != kFileNameTag) continue;
    std::size_t fileNameEnd = body_.find('"', close + 1 + kFileNameTag.size());
    (*fileHeaders_)[*name].push_back(
        {header, fileNameEnd == std::string_view::npos ? 0 : fileNameEnd + 1});
  }
  return *fileHeaders_;
}

}  // namespace multipart
}  // namespace web_extension

#include "web_extension/app/multipart_index.h"

#include <algorithm>
#include <string>

namespace web_extension {
namespace multipart {

namespace {

std::size_t FirstAtOrAfter(const std::vector<std::size_t>& positions, std::size_t offset) {
  auto it = std::lower_bound(positions.begin(), positions.end(), std::max<std::size_t>(offset, 1));
  return it == positions.end() ? 0 : *it;
}

}  // namespace

BodyIndex::BodyIndex(std::string_view body, std::string_view delimiter) : body_(body) {
  IndexMarker(Marker::kPart, kPartHeader);
  IndexMarker(Marker::kContentType, kContentTypeLine);
  IndexMarker(Marker::kHeaderBlockEnd, kHeaderEnd);
  IndexMarker(Marker::kLineBreak, kLineEnd);
  if (!delimiter.empty())
    IndexMarker(Marker::kDelimiter, std::string(kLineEnd) + std::string(delimiter));
  IndexHeaderNames();
}

// Every occurrence, overlapping ones too (CR LF CR LF CR LF holds two header ends).
void BodyIndex::IndexMarker(Marker marker, std::string_view text) {
  std::vector<std::size_t>& positions = markers_[static_cast<std::size_t>(marker)];
  for (std::size_t at = body_.find(text); at != std::string_view::npos;
       at = body_.find(text, at + 1))
    positions.push_back(at + 1);
}

// A value header is a part header whose next byte is a double quote; its name runs to the
// next double quote, so a name never holds one and each header has exactly one name. Each
// scan for a quote starts just after a quote of its own and stops at the next one, so
// together they cross the body about once.
void BodyIndex::IndexHeaderNames() {
  for (std::size_t header : markers_[static_cast<std::size_t>(Marker::kPart)]) {
    std::size_t open = header - 1 + kPartHeader.size();
    if (open >= body_.size() || body_[open] != '"') continue;
    std::size_t close = body_.find('"', open + 1);
    if (close == std::string_view::npos) continue;
    HeadersOfName& headers = byName_[body_.substr(open + 1, close - open - 1)];
    headers.value.push_back(header);
    if (body_.substr(close + 1, kFileNameTag.size()) != kFileNameTag) continue;
    std::size_t fileNameEnd = body_.find('"', close + 1 + kFileNameTag.size());
    headers.file.push_back({header, fileNameEnd == std::string_view::npos ? 0 : fileNameEnd + 1});
  }
}

std::size_t BodyIndex::Next(Marker marker, std::size_t offset) const {
  return FirstAtOrAfter(markers_[static_cast<std::size_t>(marker)], offset);
}

std::size_t BodyIndex::NextValueHeader(std::string_view name, std::size_t offset) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? 0 : FirstAtOrAfter(found->second.value, offset);
}

BodyIndex::FileHeader BodyIndex::NextFileHeader(std::string_view name, std::size_t offset) const {
  auto found = byName_.find(name);
  if (found == byName_.end()) return {};
  const std::vector<FileHeader>& file = found->second.file;
  auto it = std::lower_bound(file.begin(), file.end(), std::max<std::size_t>(offset, 1),
                             [](const FileHeader& h, std::size_t at) { return h.at < at; });
  return it == file.end() ? FileHeader{} : *it;
}

}  // namespace multipart
}  // namespace web_extension

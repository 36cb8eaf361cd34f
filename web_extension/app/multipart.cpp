#include "web_extension/app/multipart.h"

#include <algorithm>

#include "build_config.h"
#include "platform/base/code_page.h"
#include "platform/base/exceptions.h"
#include "web_extension/app/multipart_index.h"
#include "web_extension/app/pub_request.h"
#include "web_extension/app/upload_file.h"
#include "web_extension/app/upload_guard.h"

namespace web_extension {
namespace multipart {

namespace {

using Marker = BodyIndex::Marker;

// The lengths of the value header and the file header of a part named name.
std::size_t ValueHeaderSize(std::string_view name) { return kPartHeader.size() + name.size() + 2; }
std::size_t FileHeaderSize(std::string_view name) {
  return ValueHeaderSize(name) + kFileNameTag.size();
}

// 1-based view of count bytes from start.
std::string_view ViewAt(std::string_view body, std::size_t start, std::size_t count) {
  return body.substr(start - 1, count);
}

// A save that fails ends the request: its page says so, and nothing more of it is acted on.
void SaveData(std::string_view fileName, std::string_view body, std::size_t dataStart,
              std::size_t dataEnd, const std::string& uploadDir) {
  if (uploadDir.empty()) return;
  std::string baseName = UploadBaseName(UnquotedName(fileName));
  if (baseName.empty() || dataEnd <= dataStart) return;
  std::string failure;
  if (!SaveStrToFile(uploadDir + baseName, body, static_cast<long long>(dataEnd - dataStart),
                     static_cast<long long>(dataStart), &failure) &&
      !failure.empty())
    throw platform::Exception("Cannot save the upload \"" + baseName + "\": " + failure);
}

// The data start of a file part whose file header ends before headerEnd: after the blank
// line that ends the part's header block; 0 when there is none before limit (0: no limit).
// The search does not look past the limit. The content-type line is optional: where it
// stands in the header block, the blank line after it is that same one (the line holds no
// line break); one past the blank line belongs to the data or to a later part.
std::size_t FileDataStart(const BodyIndex& index, std::size_t headerEnd, std::size_t limit) {
  const bool limited = limit != 0;
  if (limited && limit < kHeaderEnd.size()) return 0;
  std::size_t h = index.Next(Marker::kHeaderBlockEnd, headerEnd,
                             limited ? limit - kHeaderEnd.size() : MarkerSearch::kNoLimit);
  if (h == 0) return 0;
  return h + kHeaderEnd.size();
}

void StoreField(TPub_Request& request, std::string_view quotedName, std::string_view value) {
  const std::string name = UnquotedName(quotedName);
  if (name == "EventName")
    request.EventName = value;
  else if (name == "EventSend")
    request.EventSend = value;
  else if (name == "EventDesc")
    request.EventDesc = value;
  else
    request.Fields.Add(name + "=" + std::string(value));
}

// The four part routines. Each sets nextPos to 0 first and to a position only when it finds
// what it looks for.

// The name of the first part whose header starts at or after offset.
std::string_view GetPartFieldName(const BodyIndex& index, std::size_t offset,
                                  std::size_t& nextPos) {
  nextPos = 0;
  std::size_t p = index.Next(Marker::kPart, offset);
  if (p == 0) return {};
  std::string_view body = index.Body();
  std::size_t open = PosFrom("\"", body, static_cast<long long>(p + kPartHeader.size()));
  if (open == 0) return {};
  std::size_t close = ClosingQuote(body, open);
  if (close == std::string_view::npos) return {};
  ++close;  // 1-based
  nextPos = close;
  return ViewAt(body, open + 1, close - open - 1);
}

// The client's file name of the part named name, searched from offset; empty for a text part.
std::string_view GetPartFileName(const BodyIndex& index, std::string_view name, std::size_t offset,
                                 std::size_t& nextPos) {
  nextPos = 0;
  if (name.empty()) return {};
  BodyIndex::FileHeader header = index.NextFileHeader(name, offset);
  if (header.at == 0) return {};
  std::size_t s = header.at + FileHeaderSize(name);
  std::size_t q = header.fileNameEnd;
  if (q <= s) return {};
  nextPos = q;
  return ViewAt(index.Body(), s, q - s);
}

// The value of the part named name, searched from offset.
std::string_view GetPartFieldValue(const BodyIndex& index, std::string_view name,
                                   std::size_t offset, std::size_t& nextPos) {
  nextPos = 0;
  std::size_t p = index.NextValueHeader(name, offset);
  if (p == 0) return {};
  std::size_t afterName = p + ValueHeaderSize(name);
  std::size_t s = afterName + kHeaderEnd.size();
  std::size_t e = 0;
  // A value that starts after its blank line runs to the next delimiter, line breaks and
  // all; without one it is the rest of its first line.
  if (index.Body().substr(afterName - 1, kHeaderEnd.size()) == kHeaderEnd)
    e = index.Next(Marker::kDelimiter, s);
  if (e == 0) e = index.Next(Marker::kLineBreak, s);
  if (e <= s) return {};
  nextPos = e;
  return ViewAt(index.Body(), s, e - s);
}

// The data of a file part that no delimiter follows. Taken to be the last part, with its
// closing boundary line in the body's last 100 bytes, it ends at the first CR LF there: the
// same place for every such part. Where there is no such CR LF, or no data can begin after
// the header, the part saves nothing and sets no position, and that is known without a
// search: searches that came to nothing here would be made again by the passes after it.
void SaveLastPartFile(const BodyIndex& index, std::string_view fileName, std::size_t headerEnd,
                      const std::string& uploadDir, std::size_t& nextPos) {
  std::size_t e = index.TailLineBreak();
  if (e == 0 || !index.HasDataStartAfter(headerEnd)) return;
  std::size_t d = FileDataStart(index, headerEnd, 0);
  if (e > d) SaveData(fileName, index.Body(), d, e, uploadDir);
  nextPos = e;
}

// Writes the data of the file part named name, searched from offset, into uploadDir (empty:
// nothing is written, every position is found as when it is).
void SavePartFile(const BodyIndex& index, std::string_view name, std::string_view fileName,
                  std::size_t offset, const std::string& uploadDir, std::size_t& nextPos) {
  nextPos = 0;
  if (name.empty() || fileName.empty()) return;
  std::size_t p = index.NextFileHeader(name, offset).at;
  if (p == 0) return;
  std::size_t s = p + FileHeaderSize(name);
  if (std::size_t end = index.Next(Marker::kDelimiter, s); end != 0) {
    // The part's headers and data lie before the delimiter that ends it; the next part
    // starts there.
    std::size_t d = FileDataStart(index, s, end);
    if (d != 0) SaveData(fileName, index.Body(), d, end, uploadDir);
    nextPos = end;
    return;
  }
  SaveLastPartFile(index, fileName, s, uploadDir, nextPos);
}

}  // namespace

std::size_t PosFrom(std::string_view sub, std::string_view s, long long offset) {
  if (sub.empty() || s.empty()) return 0;
  std::size_t from = offset < 1 ? 0 : static_cast<std::size_t>(offset - 1);
  if (from >= s.size()) return 0;
  std::size_t at = s.find(sub, from);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string FindDelimiter(std::string_view body) {
  if (body.substr(0, 2) != "--") return {};
  std::size_t lineEnd = body.find(kLineEnd);
  if (lineEnd == std::string_view::npos || lineEnd <= 2) return {};
  return std::string(body.substr(0, lineEnd));
}

namespace {

// The length of the longest prefix of utf8 that ends at a character and is at most size bytes.
std::size_t WholeCharactersIn(std::string_view utf8, std::size_t size) {
  if (size >= utf8.size()) return utf8.size();
  while (size > 0 && (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80) --size;
  return size;
}

// A name in UTF-8 that fits a file name of the file system: a longer one is cut by whole
// characters before its extension (from its last "."), which it keeps. Where not even one
// character fits before the extension, the extension is no part to keep: the name is cut at
// its end, as a name without one.
std::string FitFileName(std::string_view name) {
  if (name.size() <= kLongestSavedName) return std::string(name);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.size() - dot < kLongestSavedName) {
    std::size_t stem =
        WholeCharactersIn(name.substr(0, dot), kLongestSavedName - (name.size() - dot));
    if (stem > 0) return std::string(name.substr(0, stem)) + std::string(name.substr(dot));
  }
  return std::string(name.substr(0, WholeCharactersIn(name, kLongestSavedName)));
}

}  // namespace

std::string UploadBaseName(std::string_view clientFileName) {
  // Longer than any path a client holds: not a name to read, nor one that could be saved.
  if (clientFileName.size() > kLongestClientFileName) return {};
  // Browsers post the name in the Big5 of the pages, scripts in UTF-8. Read as text and held
  // in UTF-8, every ASCII byte of the name is a character of its own, never the second byte
  // of a two-byte one, and the file system gets the name's characters.
  const std::string name = platform::Utf8FromUtf8OrBig5(clientFileName, "_");
  std::size_t cut = name.find_last_of("/\\:");
  std::string base =
      FitFileName(std::string_view(name).substr(cut == std::string::npos ? 0 : cut + 1));
  if (base.empty() || base == "." || base == ".." || base.find('\0') != std::string::npos)
    return {};
  // Saved under such a name in a served folder, the upload would be run by the next request
  // that names it.
  if (upload_guard::IsRunnableName(base)) return {};
  return base;
}

bool SaveStrToFile(const std::string& fileName, std::string_view buf, long long len,
                   long long start, std::string* failure) {
  if (fileName.empty() || len < 1 || start < 1 || static_cast<long long>(buf.size()) < start)
    return false;
  std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t count = std::min(static_cast<std::size_t>(len), buf.size() - from);
  upload_file::SaveResult result = upload_file::ReplaceWhole(fileName, buf.substr(from, count));
  if (failure != nullptr) *failure = std::move(result.failure);
  return result.saved;
}

std::string UnquotedName(std::string_view quoted) {
  std::string name;
  name.reserve(quoted.size());
  for (std::size_t at = 0; at < quoted.size(); ++at) {
    if (quoted[at] == '\\' && at + 1 < quoted.size() && quoted[at + 1] == '"') ++at;
    name += quoted[at];
  }
  return name;
}

void ParseMultipart(TPub_Request& request, std::string_view body, const std::string& uploadDir) {
  if (body.empty()) return;
  request.Fields.Clear();
  const BodyIndex index(body, FindDelimiter(body));
  const std::string noUploads;
  int fileParts = 0;
  std::size_t pos = 1;
  // Every pass starts after the closing quote of the name it read, so the loop ends.
  for (;;) {
    std::size_t nameEnd = 0;
    std::string_view name = GetPartFieldName(index, pos, nameEnd);
    if (name.empty()) break;
    std::size_t ignored = 0;
    std::string_view fileName = GetPartFileName(index, name, pos, ignored);
    std::size_t next = 0;
    std::string_view value;
    if (!fileName.empty()) {
      // Each saved file costs the request slot a file to open, write and close.
      bool saves = ++fileParts <= kMaxSavedFileParts;
      SavePartFile(index, name, fileName, pos, saves ? uploadDir : noUploads, next);
    } else {
      value = GetPartFieldValue(index, name, pos, next);
    }
    pos = next > nameEnd ? next : nameEnd;
    if (!value.empty()) StoreField(request, name, value);
  }
}

}  // namespace multipart

void TPub_Request::ParseMultipart(std::string_view body) {
  multipart::ParseMultipart(*this, body,
                            upload_guard::UploadFolderForRequest(build_config::kUploadDir));
}

}  // namespace web_extension

#include "multipart_reference.h"

#include "web_extension/app/multipart.h"

namespace multipart_reference {

using web_extension::TPub_Request;
using web_extension::multipart::FindDelimiter;
using web_extension::multipart::SaveStrToFile;
using web_extension::multipart::UnquotedName;
using web_extension::multipart::UploadBaseName;

namespace {

constexpr std::string_view kPartHeader = "\r\nContent-Disposition: form-data; name=";
constexpr std::string_view kContentTypeLine = "\r\nContent-Type: ";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";

std::size_t PosFrom(std::string_view sub, std::string_view s, long long offset) {
  if (sub.empty() || s.empty()) return 0;
  std::size_t from = offset < 1 ? 0 : static_cast<std::size_t>(offset - 1);
  if (from >= s.size()) return 0;
  std::size_t at = s.find(sub, from);
  return at == std::string_view::npos ? 0 : at + 1;
}

// The first double quote at or after from that no backslash stands right before (a quote at
// from itself always counts); 0 when there is none.
std::size_t QuoteFrom(std::string_view body, std::size_t from) {
  for (std::size_t q = PosFrom("\"", body, static_cast<long long>(from)); q != 0;
       q = PosFrom("\"", body, static_cast<long long>(q + 1)))
    if (q == from || body[q - 2] != '\\') return q;
  return 0;
}

std::string ValueHeader(std::string_view name) {
  return std::string(kPartHeader) + "\"" + std::string(name) + "\"";
}

std::string FileHeader(std::string_view name) { return ValueHeader(name) + "; filename=\""; }

// 1-based copy of count bytes from start.
std::string CopyAt(std::string_view body, std::size_t start, std::size_t count) {
  return std::string(body.substr(start - 1, count));
}

// Where CR LF + delimiter next stands at or after from; 0 without a delimiter.
std::size_t NextDelimiter(std::string_view body, std::string_view delimiter, std::size_t from) {
  if (delimiter.empty()) return 0;
  return PosFrom(std::string(kLineEnd) + std::string(delimiter), body,
                 static_cast<long long>(from));
}

void SaveData(std::string_view fileName, std::string_view body, std::size_t dataStart,
              std::size_t dataEnd, const std::string& uploadDir) {
  if (uploadDir.empty()) return;
  std::string baseName = UploadBaseName(UnquotedName(fileName));
  if (baseName.empty() || dataEnd <= dataStart) return;
  SaveStrToFile(uploadDir + baseName, body, static_cast<long long>(dataEnd - dataStart),
                static_cast<long long>(dataStart));
}

// The data start of a file part whose file header ends before headerEnd; 0 when there is
// none or it lies after limit (0: no limit). The part's header block runs to the first blank
// line. With a content-type line inside it, the data begins after the blank line that
// follows that line; without one, after the blank line that ends the block.
std::size_t FileDataStart(std::string_view body, std::size_t headerEnd, std::size_t limit) {
  std::size_t h = PosFrom(kHeaderEnd, body, static_cast<long long>(headerEnd));
  if (h == 0) return 0;
  std::size_t c = PosFrom(kContentTypeLine, body, static_cast<long long>(headerEnd));
  if (c != 0 && c < h) {
    if (limit != 0 && c >= limit) return 0;
    h = PosFrom(kHeaderEnd, body, static_cast<long long>(c + kContentTypeLine.size()));
  }
  if (h == 0 || (limit != 0 && h + kHeaderEnd.size() > limit)) return 0;
  return h + kHeaderEnd.size();
}

void StoreField(TPub_Request& request, const std::string& quotedName, std::string value) {
  const std::string name = UnquotedName(quotedName);
  if (name == "EventName")
    request.EventName = std::move(value);
  else if (name == "EventSend")
    request.EventSend = std::move(value);
  else if (name == "EventDesc")
    request.EventDesc = std::move(value);
  else
    request.Fields.Add(name + "=" + value);
}

std::string GetPartFieldName(std::string_view body, std::size_t offset, std::size_t& nextPos) {
  nextPos = 0;
  std::size_t p = PosFrom(kPartHeader, body, static_cast<long long>(offset));
  if (p == 0) return {};
  std::size_t open = PosFrom("\"", body, static_cast<long long>(p + kPartHeader.size()));
  if (open == 0) return {};
  std::size_t close = QuoteFrom(body, open + 1);
  if (close == 0) return {};
  nextPos = close;
  return CopyAt(body, open + 1, close - open - 1);
}

std::string GetPartFileName(std::string_view name, std::string_view body, std::size_t offset,
                            std::size_t& nextPos) {
  nextPos = 0;
  if (name.empty()) return {};
  std::string header = FileHeader(name);
  std::size_t p = PosFrom(header, body, static_cast<long long>(offset));
  if (p == 0) return {};
  std::size_t s = p + header.size();
  std::size_t q = QuoteFrom(body, s);
  if (q <= s) return {};
  nextPos = q;
  return CopyAt(body, s, q - s);
}

std::string GetPartFieldValue(std::string_view name, std::string_view body, std::size_t offset,
                              std::string_view delimiter, std::size_t& nextPos) {
  nextPos = 0;
  std::string header = ValueHeader(name);
  std::size_t p = PosFrom(header, body, static_cast<long long>(offset));
  if (p == 0) return {};
  std::size_t afterName = p + header.size();
  std::size_t s = afterName + kHeaderEnd.size();
  std::size_t e = 0;
  // A value that starts after its blank line runs to the next delimiter, line breaks and
  // all; without one it is the rest of its first line.
  if (body.substr(afterName - 1, kHeaderEnd.size()) == kHeaderEnd)
    e = NextDelimiter(body, delimiter, s);
  if (e == 0) e = PosFrom(kLineEnd, body, static_cast<long long>(s));
  if (e <= s) return {};
  nextPos = e;
  return CopyAt(body, s, e - s);
}

void SavePartFile(std::string_view name, std::string_view fileName, std::string_view body,
                  std::size_t offset, std::string_view delimiter, const std::string& uploadDir,
                  std::size_t& nextPos) {
  nextPos = 0;
  if (name.empty() || fileName.empty()) return;
  std::string header = FileHeader(name);
  std::size_t p = PosFrom(header, body, static_cast<long long>(offset));
  if (p == 0) return;
  std::size_t s = p + header.size();
  if (std::size_t end = NextDelimiter(body, delimiter, s); end != 0) {
    // The part's headers and data lie before the delimiter that ends it; the next part
    // starts there.
    std::size_t d = FileDataStart(body, s, end);
    if (d != 0) SaveData(fileName, body, d, end, uploadDir);
    nextPos = end;
    return;
  }
  std::size_t d = FileDataStart(body, s, 0);
  if (d == 0) return;
  // Without a delimiter the file is taken to be the last part, its closing boundary line
  // in the body's last 100 bytes.
  long long from = static_cast<long long>(body.size()) - 100;
  std::size_t e = PosFrom(kLineEnd, body, from < 1 ? 1 : from);
  if (e > d) SaveData(fileName, body, d, e, uploadDir);
  nextPos = e;
}

}  // namespace

void ParseMultipart(TPub_Request& request, std::string_view body, const std::string& uploadDir) {
  if (body.empty()) return;
  request.Fields.Clear();
  std::string delimiter = FindDelimiter(body);
  int fileParts = 0;
  std::size_t pos = 1;
  // Every pass starts after the closing quote of the name it read, so the loop ends.
  for (;;) {
    std::size_t nameEnd = 0;
    std::string name = GetPartFieldName(body, pos, nameEnd);
    if (name.empty()) break;
    std::size_t ignored = 0;
    std::string fileName = GetPartFileName(name, body, pos, ignored);
    std::size_t next = 0;
    std::string value;
    if (!fileName.empty()) {
      bool saves = ++fileParts <= web_extension::multipart::kMaxSavedFileParts;
      SavePartFile(name, fileName, body, pos, delimiter, saves ? uploadDir : std::string(), next);
    } else {
      value = GetPartFieldValue(name, body, pos, delimiter, next);
    }
    pos = next > nameEnd ? next : nameEnd;
    if (!value.empty()) StoreField(request, name, std::move(value));
  }
}

}  // namespace multipart_reference

#include "platform/base/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <optional>

#include "build_config.h"
#include "platform/base/big5_pairs.h"

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Runs one iconv conversion. On a sequence it cannot convert, onError(remaining input, output)
// appends the replacement and tells how many bytes to skip (at least 1); the
// conversion then goes on from there, so every byte is converted once. Nothing when the
// system has no such converter.
template <typename OnError>
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input,
                                   OnError onError) {
  iconv_t cd = iconv_open(to, from);
  if (cd == kNoConverter) return std::nullopt;
  std::string out;
  out.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buf[1024];
  while (inLeft > 0) {
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buf, static_cast<size_t>(outPtr - buf));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: an unconvertible or cut-off sequence.
    size_t skip = onError(std::string_view(in, inLeft), out);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

// Length of the UTF-8 sequence that starts the text, at least 1.
size_t Utf8SequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  return n;
}

bool InRange(char byte, unsigned char low, unsigned char high) {
  unsigned char b = static_cast<unsigned char>(byte);
  return b >= low && b <= high;
}

// The pair's entry of the table; its first byte is NUL when the pair has no character.
std::string_view PairUtf8(char lead, char second) {
  const std::size_t at =
      big5::PairIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(second)) *
      big5::kEntryBytes;
  std::string_view entry(big5::kPairUtf8 + at, big5::kEntryBytes);
  return entry.substr(0, entry.find('\0'));
}

// The number of bytes of the well-formed UTF-8 sequence that starts s, 0 when none does
// (the ranges of the Unicode standard's table of well-formed byte sequences).
size_t WellFormedUtf8Length(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;   // overlong below
    if (c == 0xED) high = 0x9F;  // surrogates above
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;   // overlong below
    if (c == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < n || !InRange(s[1], low, high)) return 0;
  for (size_t i = 2; i < n; ++i)
    if (!InRange(s[i], 0x80, 0xBF)) return 0;
  return n;
}

}  // namespace

std::string AnsiFromUtf8(std::string_view utf8) {
  return Convert(build_config::kAnsiCodePage, "UTF-8", utf8,
                 [](std::string_view rest, std::string& out) {
                   out.push_back('?');
                   return Utf8SequenceLength(rest);
                 })
      .value_or(std::string(utf8));
}

std::string Utf8FromAnsi(std::string_view ansi) {
  return Convert("UTF-8", build_config::kAnsiCodePage, ansi,
                 [](std::string_view, std::string& out) -> size_t {
                   out.append("\xEF\xBF\xBD");
                   return 1;
                 })
      .value_or(std::string(ansi));
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t n = WellFormedUtf8Length(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string Utf8FromBig5(std::string_view bytes, std::string_view replacement) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const char byte = bytes[i];
    if (InRange(byte, 0x00, 0x7F)) {
      out.push_back(byte);
      ++i;
    } else if (InRange(byte, big5::kFirstLead, big5::kLastLead) && i + 1 < bytes.size() &&
               InRange(bytes[i + 1], big5::kFirstSecond, big5::kLastSecond)) {
      std::string_view character = PairUtf8(byte, bytes[i + 1]);
      if (character.empty()) {
        out.append(replacement);
        out.append(replacement);
      } else {
        out.append(character);
      }
      i += 2;
    } else {
      out.append(replacement);
      ++i;
    }
  }
  return out;
}

std::string Utf8FromUtf8OrBig5(std::string_view text, std::string_view replacement) {
  if (IsUtf8(text)) return std::string(text);
  return Utf8FromBig5(text, replacement);
}

}  // namespace platform

#include "platform/base/code_page.h"

#include <iconv.h>

#include <cerrno>

#include "build_config.h"

namespace platform {
namespace {

// Runs one iconv conversion; on a sequence it cannot convert, the caller's replacement is
// appended and the input advances by skipBytes(remaining input).
template <typename SkipFn>
std::string Convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement, SkipFn skipBytes) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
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
    out.append(replacement);
    size_t skip = skipBytes(std::string_view(in, inLeft));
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

}  // namespace

std::string AnsiFromUtf8(std::string_view utf8) {
  return Convert(build_config::kAnsiCodePage, "UTF-8", utf8, "?", Utf8SequenceLength);
}

std::string Utf8FromAnsi(std::string_view ansi) {
  return Convert("UTF-8", build_config::kAnsiCodePage, ansi, "\xEF\xBF\xBD",
                 [](std::string_view) -> size_t { return 1; });
}

}  // namespace platform

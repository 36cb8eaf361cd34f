// Prints how the code page helper reads every two-byte Big5 pair, for the browser test that
// compares it with Chromium's: one line a pair, its two bytes in hexadecimal, a blank and the
// code points of its character in hexadecimal, joined by ",", or "-" where it has none.
#include <cstdio>
#include <string>

#include "platform/base/code_page.h"

namespace {

// The code points of well-formed UTF-8.
std::string CodePoints(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    unsigned long c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s%lX", out.empty() ? "" : ",", c);
    out += hex;
    i += n;
  }
  return out;
}

}  // namespace

int main() {
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int second = 0x40; second <= 0xFE; ++second) {
      if (second > 0x7E && second < 0xA1) continue;
      const std::string pair = {static_cast<char>(lead), static_cast<char>(second)};
      // An empty replacement: a pair without a character gives nothing at all.
      const std::string utf8 = platform::Utf8FromBig5(pair, "");
      std::printf("%02X%02X %s\n", lead, second, utf8.empty() ? "-" : CodePoints(utf8).c_str());
    }
  }
  return 0;
}

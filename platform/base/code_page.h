// Conversion between UTF-8 and the ANSI code page of the build (code page 950 by default).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 text as ANSI bytes; a character the code page lacks (or a byte that is not UTF-8)
// becomes "?".
std::string AnsiFromUtf8(std::string_view utf8);
// ANSI bytes as UTF-8; a byte that does not decode becomes U+FFFD.
std::string Utf8FromAnsi(std::string_view ansi);

}  // namespace platform

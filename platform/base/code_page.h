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

// Whether text is well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view text);

// Text whose encoding is not known, as UTF-8: text that is valid UTF-8 as it stands, any
// other decoded from the ANSI code page. There every byte that is no character of the code
// page, nor part of one, becomes replacement; a lead byte keeps the byte after it as its
// second byte where that byte may be one (0x40 to 0xFE), so an undecodable pair never
// leaves that byte behind on its own (as a "\" or a letter). The cost grows with the text's
// length alone.
std::string Utf8FromUtf8OrAnsi(std::string_view text, std::string_view replacement);

}  // namespace platform

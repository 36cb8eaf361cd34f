// Conversion between UTF-8 and the ANSI code page of the build (code page 950 by default),
// and client bytes read as browsers write Big5.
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

// Bytes as browsers write Big5 (the web's Big5: code page 950 with the Hong Kong characters
// and the kana, Cyrillic and Latin letters of rows C6 to C8; big5_pairs.h), as UTF-8, whatever
// the ANSI code page of the build. ASCII bytes stand as they are. A lead byte (0x81 to 0xFE)
// and a byte 0x40 to 0xFE after it are one pair: its character, or, where it has none, the
// replacement once for each of its two bytes, so an undecodable pair never leaves its second
// byte behind on its own (as a "\" or a letter). Every other byte (0x80, 0xFF, a lead byte
// with no such byte after it) becomes the replacement. No control beyond ASCII and no
// private-use character comes out. A table lookup per character: linear in the text.
std::string Utf8FromBig5(std::string_view bytes, std::string_view replacement);

// Text whose encoding is not known, as UTF-8: text that is valid UTF-8 as it stands, any
// other read as browsers write Big5 (Utf8FromBig5).
std::string Utf8FromUtf8OrBig5(std::string_view text, std::string_view replacement);

}  // namespace platform

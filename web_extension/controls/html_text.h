// Text, colour and font conversions of the HTML control library: the pieces of HTML and CSS
// that the renderers join. Texts are ANSI byte strings; every comparison is byte-exact.
#pragma once

#include <string>
#include <string_view>

#include "platform/components/colors.h"
#include "platform/components/font.h"

namespace html {

// Every occurrence of pattern, searched left to right in the input only (replacements are
// never searched again, occurrences never overlap). An empty pattern changes nothing.
std::string ReplaceAllSubStr(std::string_view text, std::string_view pattern,
                             std::string_view replacement);

// "&", "<", ">" and the double quote as entities, the ampersand first.
std::string HtmlEscapeStr(std::string_view text);

// The quote, "#", red, green and blue as two upper-case hexadecimal digits each, the quote
// again; a system colour is written as its RGB value, the highest byte is dropped.
std::string ColorToHtml(platform::TColor color, std::string_view quote);

// The font as CSS declarations (size in points, family, colour, decoration, weight, style);
// no font gives the empty text.
std::string FontToCssStyle(const platform::TFont* font);

}  // namespace html

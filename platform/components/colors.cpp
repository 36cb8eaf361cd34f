/*
 * Turns colour values and names into RGB TColor values. A system colour is resolved by indexing
 * kSystemColorsRgb with the low byte of its negative value. FromRrggbb then converts the table's
 * 0xRRGGBB layout into TColor's red-lowest order. Names are found in kNamedColors by a
 * case-insensitive linear search, and AsColor accepts either a stored integer or such a name.
 */
#include "platform/components/colors.h"

#include <array>

#include "platform/base/text.h"

namespace platform {
namespace {

// The classic desktop scheme, written as 0xRRGGBB by system colour index 0 to 30.
constexpr std::array<uint32_t, 31> kSystemColorsRgb = {
    0xD4D0C8,  //  0 clScrollBar
    0x3A6EA5,  //  1 clBackground
    0x0A246A,  //  2 clActiveCaption
    0x808080,  //  3 clInactiveCaption
    0xD4D0C8,  //  4 clMenu
    0xFFFFFF,  //  5 clWindow
    0x000000,  //  6 clWindowFrame
    0x000000,  //  7 clMenuText
    0x000000,  //  8 clWindowText
    0xFFFFFF,  //  9 clCaptionText
    0xD4D0C8,  // 10 clActiveBorder
    0xD4D0C8,  // 11 clInactiveBorder
    0x808080,  // 12 clAppWorkSpace
    0x0A246A,  // 13 clHighlight
    0xFFFFFF,  // 14 clHighlightText
    0xD4D0C8,  // 15 clBtnFace
    0x808080,  // 16 clBtnShadow
    0x808080,  // 17 clGrayText
    0x000000,  // 18 clBtnText
    0xD4D0C8,  // 19 clInactiveCaptionText
    0xFFFFFF,  // 20 clBtnHighlight
    0x404040,  // 21 cl3DDkShadow
    0xD4D0C8,  // 22 cl3DLight
    0x000000,  // 23 clInfoText
    0xFFFFE1,  // 24 clInfoBk
    0x000000,  // 25 (no system colour)
    0x000080,  // 26 clHotLight
    0xA6CAF0,  // 27 clGradientActiveCaption
    0xC0C0C0,  // 28 clGradientInactiveCaption
    0x0A246A,  // 29 clMenuHighlight
    0xD4D0C8,  // 30 clMenuBar
};

// Swaps the outer bytes and keeps green, so 0x123456 becomes 0x563412, with red 0x12 now in the
// lowest byte.
constexpr TColor FromRrggbb(uint32_t rgb) {
  return static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

struct NamedColor {
  const char* name;
  TColor value;
};

// clLtGray and clDkGray give the same values as clSilver and clGray. Index 25 has no name here.
// The first name matching in table order is returned.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen},
    {"clOlive", clOlive}, {"clNavy", clNavy}, {"clPurple", clPurple},
    {"clTeal", clTeal}, {"clGray", clGray}, {"clSilver", clSilver},
    {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
    {"clLtGray", clSilver}, {"clDkGray", clGray}, {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0}, {"clNone", clNone}, {"clDefault", clDefault},
    {"clScrollBar", SystemColor(0)}, {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)}, {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)}, {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)}, {"clMenuText", SystemColor(7)},
    {"clWindowText", SystemColor(8)}, {"clCaptionText", SystemColor(9)},
    {"clActiveBorder", SystemColor(10)}, {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)}, {"clHighlight", SystemColor(13)},
    {"clHighlightText", SystemColor(14)}, {"clBtnFace", SystemColor(15)},
    {"clBtnShadow", SystemColor(16)}, {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)}, {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)}, {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)}, {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)}, {"clHotLight", SystemColor(26)},
    {"clGradientActiveCaption", SystemColor(27)},
    {"clGradientInactiveCaption", SystemColor(28)},
    {"clMenuHighlight", SystemColor(29)}, {"clMenuBar", SystemColor(30)},
};

}  // namespace

// Any non-negative value is returned unchanged, clNone and clDefault included. A negative value is
// read only through its low byte: SystemColor(8) reads entry 8, and an index of 31 or more gives
// black.
TColor ColorToRGB(TColor color) {
  if (color >= 0) return color;
  std::size_t index = static_cast<std::size_t>(color & 0xFF);
  return index < kSystemColorsRgb.size() ? FromRrggbb(kSystemColorsRgb[index]) : clBlack;
}

std::optional<TColor> IdentToColor(std::string_view name) {
  for (const NamedColor& c : kNamedColors)
    if (text::SameText(name, c.name)) return c.value;
  return std::nullopt;
}

// An integer is taken as the colour itself, so a stored system colour arrives as its negative
// number. An identifier must be a known colour name. Any other kind, and any unknown name, ends in
// ThrowInvalidPropertyValue.
TColor AsColor(const PropertyValue& value) {
  if (value.kind == PropertyValue::Kind::kInteger) return AsInt32(value);
  if (value.kind == PropertyValue::Kind::kIdentifier)
    if (auto c = IdentToColor(value.text)) return *c;
  ThrowInvalidPropertyValue();
}

}  // namespace platform

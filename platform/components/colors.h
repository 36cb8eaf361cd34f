// Colours of the platform. A TColor is a signed 32-bit value: zero or more is an RGB value
// with red in the lowest byte, then green, then blue; a negative value names a system colour
// ($FF000000 plus its index in the lowest byte), turned into RGB through one fixed table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/components/property_value.h"

namespace platform {

using TColor = int32_t;

inline constexpr TColor kSystemColorBase = static_cast<TColor>(0xFF000000u);
constexpr TColor SystemColor(int index) { return kSystemColorBase | index; }

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clBtnFace = SystemColor(15);

// The RGB value of a colour: a system colour through the fixed table (an index without an
// entry gives black), any other value unchanged.
TColor ColorToRGB(TColor color);

// The colour a name stands for ("clLime", "clWindowText", letter case ignored), if any.
std::optional<TColor> IdentToColor(std::string_view name);

// A stored colour: an integer or a colour name.
TColor AsColor(const PropertyValue& value);

}  // namespace platform

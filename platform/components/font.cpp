/*
 * Holds a font's attributes and tells the observer of each change. Setters store the value and
 * then call Changed. Assign does the same for every attribute at once with a single notification.
 * CopyQuietly copies without notifying, which lets a control refresh a font that follows its
 * parent without ending the following. SetProperty maps definition property names to those
 * setters, converting the size in points and the character set names.
 */
#include "platform/components/font.h"

#include "platform/base/text.h"

namespace platform {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
long long MulDivRounded(long long a, long long b, long long c) {
  // Requires c > 0. Rounds the magnitude, so a negative product rounds the same way as its
  // positive.
  long long n = a * b;
  // Example: a = -11, b = 72, c = 96 gives n = -792; (792*2 + 96) / 192 = 8, so the result is -8.
  long long magnitude = ((n < 0 ? -n : n) * 2 + c) / (2 * c);
  return n < 0 ? -magnitude : magnitude;
}

struct NamedCharset {
  const char* name;
  int value;
};

constexpr NamedCharset kCharsets[] = {
    {"ANSI_CHARSET", 0},        {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},        {"SHIFTJIS_CHARSET", 128},   {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},     {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},     {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},    {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},   {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Accepts a plain number as is, or one of the names above matched without regard to letter case.
// Any other value kind, or an unknown name, is an invalid value.
int AsCharset(const PropertyValue& v) {
  if (v.kind == PropertyValue::Kind::kInteger) return AsInt32(v);
  if (v.kind == PropertyValue::Kind::kIdentifier)
    for (const NamedCharset& c : kCharsets)
      if (text::SameText(v.text, c.name)) return c.value;
  ThrowInvalidPropertyValue();
}

}  // namespace

int TFont::Size() const {
  // Height -11 gives -(-8) = 8 points.
  return static_cast<int>(-MulDivRounded(height_, 72, kPixelsPerInch));
}

void TFont::SetName(std::string value) {
  name_ = std::move(value);
  Changed();
}
void TFont::SetHeight(int value) {
  height_ = value;
  Changed();
}
void TFont::SetSize(int points) {
  // 8 points: 768 * 2 + 72 = 1608, and 1608 / 144 = 11, so height_ becomes -11. This round-trips
  // with Size().
  height_ = static_cast<int>(-MulDivRounded(points, kPixelsPerInch, 72));
  Changed();
}
void TFont::SetColor(TColor value) {
  color_ = value;
  Changed();
}
void TFont::SetStyle(TFontStyles value) {
  style_ = value;
  Changed();
}
void TFont::SetCharset(int value) {
  charset_ = value;
  Changed();
}
void TFont::SetPitch(TFontPitch value) {
  pitch_ = value;
  Changed();
}

void TFont::Assign(const TFont& source) {
  CopyQuietly(source);
  Changed();
}

void TFont::CopyQuietly(const TFont& source) {
  // Guards self-copy. observer_ is never copied, so the font stays tied to its own control.
  if (&source == this) return;
  name_ = source.name_;
  height_ = source.height_;
  color_ = source.color_;
  style_ = source.style_;
  charset_ = source.charset_;
  pitch_ = source.pitch_;
}

void TFont::Changed() {
  if (observer_ != nullptr) observer_->FontChanged();
}

bool TFont::SetProperty(std::string_view name, const PropertyValue& value) {
  // Values go through the public setters, so each property loaded also tells the observer.
  if (IsProperty(name, "Name")) SetName(AsString(value));
  else if (IsProperty(name, "Height")) SetHeight(AsInt32(value));
  else if (IsProperty(name, "Size")) SetSize(AsInt32(value));
  else if (IsProperty(name, "Color")) SetColor(AsColor(value));
  else if (IsProperty(name, "Style"))
    SetStyle(AsSet(value, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
  else if (IsProperty(name, "Charset")) SetCharset(AsCharset(value));
  else if (IsProperty(name, "Pitch"))
    SetPitch(static_cast<TFontPitch>(AsEnum(value, {"fpDefault", "fpVariable", "fpFixed"})));
  else return TPersistent::SetProperty(name, value);
  // True means the name was handled. An unknown name falls through to TPersistent, whose result
  // the loader turns into a "does not exist" error.
  return true;
}

}  // namespace platform

// The platform's font object: family name, height in pixels (negative for a character
// height, as page definitions store it), colour and style set. Character set and pitch are
// kept as stored. A change tells the control that holds the font, which then stops
// following its parent's font.
#pragma once

#include <string>

#include "platform/components/colors.h"
#include "platform/components/persistent.h"

namespace platform {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // a set of TFontStyle bits

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// Told when a font's attributes change through its setters.
class FontObserver {
 public:
  virtual void FontChanged() = 0;

 protected:
  ~FontObserver() = default;
};

class TFont : public TPersistent {
  PLATFORM_CLASS(TFont, TPersistent)
 public:
  static constexpr int kPixelsPerInch = 96;

  TFont() = default;
  explicit TFont(FontObserver* observer) : observer_(observer) {}

  const std::string& Name() const { return name_; }
  int Height() const { return height_; }
  // Whole points at 96 pixels per inch, halves away from zero: -(Height * 72 / 96).
  int Size() const;
  TColor Color() const { return color_; }
  TFontStyles Style() const { return style_; }
  bool HasStyle(TFontStyle s) const { return (style_ & s) != 0; }
  int Charset() const { return charset_; }
  TFontPitch Pitch() const { return pitch_; }

  void SetName(std::string value);
  void SetHeight(int value);
  void SetSize(int points);
  void SetColor(TColor value);
  void SetStyle(TFontStyles value);
  void SetCharset(int value);
  void SetPitch(TFontPitch value);

  // Copies every attribute and tells the observer once.
  void Assign(const TFont& source);
  // Copies every attribute without telling the observer (a font that follows its parent).
  void CopyQuietly(const TFont& source);

  bool SetProperty(std::string_view name, const PropertyValue& value) override;

 private:
  void Changed();

  FontObserver* observer_ = nullptr;
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  int charset_ = 1;  // DEFAULT_CHARSET
  TFontPitch pitch_ = TFontPitch::fpDefault;
};

}  // namespace platform

// The text and button controls: label, link label, button, text box, text area, password
// field, submit and reset buttons. Each keeps what its designer-time inner control held
// (text, colour, font "Courier New" 9 points) in plain fields with the same rules.
#pragma once

#include <string>

#include "web_extension/controls/html_control.h"

namespace html {

// A leaf whose Text or Value is one plain text.
#define HTML_TEXT_PROPERTY(Accessor)                        \
 public:                                                    \
  const std::string& Accessor() const { return text_; }     \
  void Set##Accessor(std::string v) { text_ = std::move(v); } \
                                                            \
 private:                                                   \
  std::string text_;

class TAdv_Html_Label : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_Label, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Text)
 public:
  explicit TAdv_Html_Label(platform::TComponent* owner);
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

class TAdv_Html_LinkLabel : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_LinkLabel, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Text)
 public:
  explicit TAdv_Html_LinkLabel(platform::TComponent* owner);
  std::string LinkURL = "./";
  std::string LinkPageName;
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

class TAdv_Html_Button : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_Button, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Value)
 public:
  explicit TAdv_Html_Button(platform::TComponent* owner);
  // Stored with the page definition; nothing reads it.
  std::string LinkPageName;
  // A button's colour always reads clBlack; a write is accepted and ignored.
  platform::TColor Color() const override { return platform::clBlack; }
  void SetColor(platform::TColor) override {}
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

class TAdv_Html_TextBox : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_TextBox, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Value)
 public:
  explicit TAdv_Html_TextBox(platform::TComponent* owner);
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

class TAdv_Html_TextArea : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_TextArea, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Value)
 public:
  explicit TAdv_Html_TextArea(platform::TComponent* owner);
  // The memo's line count: 0 for an empty text; a final line break adds no line. Lines end
  // at CR LF, a lone CR or a lone LF; wrapping at the width is not counted.
  int LineCount() const;
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

class TAdv_Html_Password : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_Password, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Value)
 public:
  explicit TAdv_Html_Password(platform::TComponent* owner);
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

class TAdv_Html_SubmitButton : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_SubmitButton, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Value)
 public:
  explicit TAdv_Html_SubmitButton(platform::TComponent* owner);
  platform::TColor Color() const override { return platform::clBlack; }
  void SetColor(platform::TColor) override {}
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

class TAdv_Html_ResetButton : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_ResetButton, TAdv_Html_Control)
  HTML_TEXT_PROPERTY(Value)
 public:
  explicit TAdv_Html_ResetButton(platform::TComponent* owner);
  platform::TColor Color() const override { return platform::clBlack; }
  void SetColor(platform::TColor) override {}
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;
};

#undef HTML_TEXT_PROPERTY

// The inner controls' font: "Courier New", 9 points.
void SetInnerFontDefaults(platform::TFont& font);

}  // namespace html

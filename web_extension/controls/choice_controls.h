// The choice, hidden, upload and image controls: check box, combo box, list box, hidden
// field, file upload and image. What their designer-time inner controls held is kept in
// plain fields with the same rules.
#pragma once

#include <string>

#include "platform/components/picture.h"
#include "platform/components/string_list_object.h"
#include "web_extension/controls/html_control.h"

namespace html {

// Its font follows the parent's until set.
class TAdv_Html_CheckBox : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_CheckBox, TAdv_Html_Control)
 public:
  explicit TAdv_Html_CheckBox(platform::TComponent* owner);
  const std::string& Text() const { return text_; }
  void SetText(std::string v) { text_ = std::move(v); }
  bool Checked() const { return checked_; }
  void SetChecked(bool v) { checked_ = v; }
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;

 private:
  std::string text_ = "Html_CheckBox";
  bool checked_ = false;
};

// Holds its items twice: the own list, which renders, and the inner list's copy; a page
// definition's lines ("Items.Strings") reach only the own list. Its font follows the
// parent's until set.
class TAdv_Html_ComboBox : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_ComboBox, TAdv_Html_Control)
 public:
  explicit TAdv_Html_ComboBox(platform::TComponent* owner);
  platform::TStringList& Items() { return items_; }
  // Copies the lines into the own list and into the inner copy.
  void SetItems(const platform::TStringList& value);
  const platform::TStringList& InnerItems() const { return innerItems_; }
  // The combo box's edit text; not rendered.
  const std::string& Value() const { return value_; }
  void SetValue(std::string v) { value_ = std::move(v); }
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
  platform::TPersistent* SubObject(std::string_view name) override;

 protected:
  std::string BuildElement() override;

 private:
  platform::TStringList items_;
  platform::TStringList innerItems_;
  std::string value_;
};

// Like the combo box; its Value is the selected entry of the inner copy, and the library
// never selects one, so Value reads empty and a write changes nothing.
class TAdv_Html_ListBox : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_ListBox, TAdv_Html_Control)
 public:
  explicit TAdv_Html_ListBox(platform::TComponent* owner);
  platform::TStringList& Items() { return items_; }
  void SetItems(const platform::TStringList& value);
  const platform::TStringList& InnerItems() const { return innerItems_; }
  std::string Value() const;
  void SetValue(std::string value);
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
  platform::TPersistent* SubObject(std::string_view name) override;

 protected:
  std::string BuildElement() override;

 private:
  platform::TStringList items_;
  platform::TStringList innerItems_;
  int itemIndex_ = -1;
};

// Made invisible: it renders nothing until Visible is set.
class TAdv_Html_HiddenField : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_HiddenField, TAdv_Html_Control)
 public:
  explicit TAdv_Html_HiddenField(platform::TComponent* owner);
  const std::string& Value() const { return value_; }
  void SetValue(std::string v) { value_ = std::move(v); }
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;

 private:
  std::string value_ = "Html_HiddenField";
};

// Value is the inner button's caption. Font reads the inner edit's font; a write of a whole
// font goes to the edit's and the button's font.
class TAdv_Html_FileUpLoad : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_FileUpLoad, TAdv_Html_Control)
 public:
  explicit TAdv_Html_FileUpLoad(platform::TComponent* owner);
  const std::string& Value() const { return value_; }
  void SetValue(std::string v) { value_ = std::move(v); }
  platform::TFont& PublishedFont() override { return editFont_; }
  platform::TFont& ButtonFont() { return buttonFont_; }
  void SetFont(const platform::TFont& value) override;
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;

 protected:
  std::string BuildElement() override;

 private:
  std::string value_ = "UpLoad";
  platform::TFont editFont_;
  platform::TFont buttonFont_;
};

// A picture referred to by URL path (ImgHttpPath + ImgFileName); the picture itself is
// kept as stored and never written.
class TAdv_Html_Image : public TAdv_Html_Control {
  PLATFORM_CLASS(TAdv_Html_Image, TAdv_Html_Control)
 public:
  explicit TAdv_Html_Image(platform::TComponent* owner);
  std::string ImgHttpPath = "./";
  const std::string& ImgFilePath() const { return imgFilePath_; }
  void SetImgFilePath(std::string v) { imgFilePath_ = std::move(v); }
  const std::string& ImgFileName() const { return imgFileName_; }
  // The file name rule: a non-blank folder part (up to the last "\" or ":") becomes
  // ImgFilePath, a non-blank rest becomes ImgFileName; a blank part keeps the stored value.
  void SetImgFileName(std::string_view value);
  platform::TPicture& Image() { return picture_; }
  // Copies the picture only while designing.
  void SetImage(const platform::TPicture& value);
  bool SetProperty(std::string_view name, const platform::PropertyValue& value) override;
  platform::TPersistent* SubObject(std::string_view name) override;

 protected:
  std::string BuildElement() override;

 private:
  std::string imgFilePath_;
  std::string imgFileName_;
  platform::TPicture picture_;
};

// The folder part ("\" and ":" divide) and the name part of a stored file name; a part
// that is blank after trimming leaves its field unchanged.
void ApplyFileNameRule(std::string_view value, std::string& folder, std::string& name);

// The file-system form of a stored name: each "\" becomes "/".
std::string FileSystemName(std::string_view storedName);

}  // namespace html

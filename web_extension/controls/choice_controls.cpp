/*
 * Renders the check box, combo box, list box, hidden field, file upload and image controls as
 * absolutely positioned HTML elements, and routes their stored page-definition properties. Each
 * SetProperty takes the names its control knows and passes any other name to TAdv_Html_Control.
 * SubObject hands out the item lists or the picture, so nested stored values such as
 * "Items.Strings" or "Image" load into them. Each BuildElement joins the control's fields, its
 * absolute position and HtmlName through the shared helpers for id and name, select position and
 * option lines.
 */
#include "web_extension/controls/choice_controls.h"

#include "platform/base/text.h"
#include "web_extension/controls/text_controls.h"

namespace html {

using platform::AsBoolean;
using platform::AsString;
using platform::IsProperty;
using platform::PropertyValue;

namespace {

// Each option line ends with this pair, LF before CR.
const char kLfCr[] = "\n\r";

// id and name always carry the same value; HtmlName "x" gives id="x" name="x".
std::string IdAndName(const std::string& htmlName) {
  return "id=\"" + htmlName + "\" name=\"" + htmlName + "\"";
}

// The position part shared by the two selects: no height, no font.
std::string SelectStyle(int left, int width, int top) {
  // Left 10, width 120 and top 40 give `<select style="LEFT: 10px; WIDTH: 120px; POSITION:
  // absolute; TOP: 40px"`. The tag is left open, so the caller adds its attributes and the closing
  // ">".
  return "<select style=\"LEFT: " + text::IntToStr(left) + "px; WIDTH: " + text::IntToStr(width) +
         "px; POSITION: absolute; TOP: " + text::IntToStr(top) + "px\"";
}

// Empty lines are dropped, so the lines "A", "", "B" give two options. An empty list gives an
// empty string, and the select then has no options.
std::string OptionLines(const platform::TStringList& items) {
  std::string out;
  for (const std::string& line : items.Lines())
    if (!line.empty()) out += " <option>" + line + "</option>" + kLfCr;
  return out;
}

}  // namespace

// A value with no "\" or ":" has a blank folder part, so only the name changes. A value that ends
// in a separator has a blank name part, so only the folder changes.
void ApplyFileNameRule(std::string_view value, std::string& folder, std::string& name) {
  std::string folderPart = text::request_name::ExtractFilePath(value);
  std::string namePart = text::request_name::ExtractFileName(value);
  if (!text::IsBlank(folderPart)) folder = folderPart;
  if (!text::IsBlank(namePart)) name = namePart;
}

// "C:\img\a.png" becomes "C:/img/a.png".
std::string FileSystemName(std::string_view storedName) {
  return text::ReplaceAll(storedName, "\\", "/");
}

// ---- TAdv_Html_CheckBox

TAdv_Html_CheckBox::TAdv_Html_CheckBox(platform::TComponent* owner) : TAdv_Html_Control(owner) {}

// Returns true when the name was taken here; otherwise the base class answers.
bool TAdv_Html_CheckBox::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Text")) SetText(AsString(value));
  else if (IsProperty(name, "Checked")) SetChecked(AsBoolean(value));
  else return TAdv_Html_Control::SetProperty(name, value);
  return true;
}

// value="ON" is written only together with checked. The caption text follows the input inside the
// positioned div.
std::string TAdv_Html_CheckBox::BuildElement() {
  return "<div " + StyleAttribute() + " ><input type=\"checkbox\" " + IdAndName(HtmlName) +
         (Checked() ? " checked=\"true\"  value=\"ON\">" : " >") + Text() + "</div>";
}

// ---- TAdv_Html_ComboBox

TAdv_Html_ComboBox::TAdv_Html_ComboBox(platform::TComponent* owner) : TAdv_Html_Control(owner) {}

// After this both lists hold the same lines; later edits made through Items() reach only items_.
void TAdv_Html_ComboBox::SetItems(const platform::TStringList& value) {
  items_.Assign(value);
  innerItems_.Assign(items_);
}

// Only "Value" is taken here; it sets the edit text, which BuildElement does not write.
bool TAdv_Html_ComboBox::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

// Stored lines under "Items" load into items_, the list that renders, and never into the inner
// copy.
platform::TPersistent* TAdv_Html_ComboBox::SubObject(std::string_view name) {
  if (IsProperty(name, "Items")) return &items_;
  return TAdv_Html_Control::SubObject(name);
}

// Unlike the list box, a line break follows the opening tag before the options.
std::string TAdv_Html_ComboBox::BuildElement() {
  return SelectStyle(AbsoluteLeft, Width(), AbsoluteTop) + " " + IdAndName(HtmlName) + " >" +
         kLfCr + OptionLines(items_) + "</select>";
}

// ---- TAdv_Html_ListBox

TAdv_Html_ListBox::TAdv_Html_ListBox(platform::TComponent* owner) : TAdv_Html_Control(owner) {
  // Default size is 180 by 150; the select style carries only left, width and top, so Height is
  // not rendered.
  SetWidth(180);
  SetHeight(150);
  SetInnerFontDefaults(PublishedFont());
}

void TAdv_Html_ListBox::SetItems(const platform::TStringList& value) {
  items_.Assign(value);
  innerItems_.Assign(items_);
}

std::string TAdv_Html_ListBox::Value() const {
  return itemIndex_ >= 0 && itemIndex_ < innerItems_.Count() ? innerItems_[itemIndex_]
                                                             : std::string();
}

// A write made while no entry in range is selected is dropped.
void TAdv_Html_ListBox::SetValue(std::string value) {
  if (itemIndex_ >= 0 && itemIndex_ < innerItems_.Count())
    innerItems_.Set(itemIndex_, std::move(value));
}

bool TAdv_Html_ListBox::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

platform::TPersistent* TAdv_Html_ListBox::SubObject(std::string_view name) {
  if (IsProperty(name, "Items")) return &items_;
  return TAdv_Html_Control::SubObject(name);
}

// MULTIPLE lets several entries be chosen; no line break comes before the options.
std::string TAdv_Html_ListBox::BuildElement() {
  return SelectStyle(AbsoluteLeft, Width(), AbsoluteTop) + " MULTIPLE  " + IdAndName(HtmlName) +
         ">" + OptionLines(items_) + "</select>";
}

// ---- TAdv_Html_HiddenField

TAdv_Html_HiddenField::TAdv_Html_HiddenField(platform::TComponent* owner)
    : TAdv_Html_Control(owner) {
  SetInnerFontDefaults(PublishedFont());
  SetVisible(false);
}

bool TAdv_Html_HiddenField::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

std::string TAdv_Html_HiddenField::BuildElement() {
  // Unless it is set, the value sent is the default "Html_HiddenField".
  return "<input " + StyleAttribute() + " type=\"hidden\" " + IdAndName(HtmlName) + " value=\"" +
         Value() + "\">";
}

// ---- TAdv_Html_FileUpLoad

TAdv_Html_FileUpLoad::TAdv_Html_FileUpLoad(platform::TComponent* owner)
    : TAdv_Html_Control(owner) {
  // Both inner fonts start from the same defaults; SetFont later writes one font into both.
  SetInnerFontDefaults(editFont_);
  SetInnerFontDefaults(buttonFont_);
}

void TAdv_Html_FileUpLoad::SetFont(const platform::TFont& value) {
  editFont_.Assign(value);
  buttonFont_.Assign(value);
}

bool TAdv_Html_FileUpLoad::SetProperty(std::string_view name, const PropertyValue& value) {
  if (!IsProperty(name, "Value")) return TAdv_Html_Control::SetProperty(name, value);
  SetValue(AsString(value));
  return true;
}

std::string TAdv_Html_FileUpLoad::BuildElement() {
  // The value attribute carries the button caption, "UpLoad" by default; accept is left empty.
  return "<input " + StyleAttribute() + " type=\"file\" " + IdAndName(HtmlName) + "  value=\"" +
         Value() + "\" accept=\"\">";
}

// ---- TAdv_Html_Image

TAdv_Html_Image::TAdv_Html_Image(platform::TComponent* owner) : TAdv_Html_Control(owner) {
  SetWidth(128);
  SetHeight(128);
}

// Path and name are updated at any time; only the preview load depends on Designing and on the
// file existing under its slash form.
void TAdv_Html_Image::SetImgFileName(std::string_view value) {
  ApplyFileNameRule(value, imgFilePath_, imgFileName_);
  // Only a form designer previews the picture file.
  if (Designing() && text::fs_path::FileExists(FileSystemName(imgFilePath_ + imgFileName_)))
    picture_.LoadFromFile(FileSystemName(imgFilePath_ + imgFileName_));
}

void TAdv_Html_Image::SetImage(const platform::TPicture& value) {
  if (Designing()) picture_.Assign(value);
}

bool TAdv_Html_Image::SetProperty(std::string_view name, const PropertyValue& value) {
  // ImgFilePath is stored as given; only ImgFileName goes through the file name rule.
  if (IsProperty(name, "ImgHttpPath")) ImgHttpPath = AsString(value);
  else if (IsProperty(name, "ImgFilePath")) SetImgFilePath(AsString(value));
  else if (IsProperty(name, "ImgFileName")) SetImgFileName(AsString(value));
  else return TAdv_Html_Control::SetProperty(name, value);
  return true;
}

platform::TPersistent* TAdv_Html_Image::SubObject(std::string_view name) {
  if (IsProperty(name, "Image")) return &picture_;
  return TAdv_Html_Control::SubObject(name);
}

std::string TAdv_Html_Image::BuildElement() {
  // Unlike the selects, this style also carries HEIGHT.
  std::string s = "<img style=\"LEFT: " + text::IntToStr(AbsoluteLeft) + "px; WIDTH: " +
                  text::IntToStr(Width()) + "px; POSITION: absolute; TOP: " +
                  text::IntToStr(AbsoluteTop) + "px; HEIGHT: " + text::IntToStr(Height()) +
                  "px\" " + IdAndName(HtmlName) + " alt=\"\" ";
  // ImgHttpPath "./" and name "a.png" give src "./a.png"; ImgFilePath never enters the URL, and
  // with no name no src is written.
  if (!imgFileName_.empty()) s += " src=\"" + ImgHttpPath + imgFileName_ + "\" ";
  return s + ">";
}

}  // namespace html

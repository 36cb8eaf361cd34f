/*
 * Implements the shared base of the leaf controls: loading their properties by name, including the
 * nested Style and Font objects, and the render step. RenderHtml runs RenderBase first, so the
 * AbsoluteLeft, AbsoluteTop and HtmlName fields are current before the leaf's BuildElement
 * override reads them. StyleAttribute reads those same fields, so a leaf must call it from inside
 * BuildElement, not before a render.
 */
#include "web_extension/controls/html_control.h"

#include "platform/base/text.h"
#include "platform/components/forms.h"
#include "web_extension/controls/html_text.h"

namespace html {

using platform::AsInt32;
using platform::AsString;
using platform::IsProperty;
using platform::PropertyValue;

bool TTAdv_Html_Control_Style::SetProperty(std::string_view name, const PropertyValue& value) {
  struct IntField {
    const char* name;
    int* field;
  };
  // Names are matched in table order and the first match stores the integer. A name that matches
  // no entry falls through to the text and colour fields, then to TPersistent.
  for (IntField f : {IntField{"_LEFT", &_LEFT}, {"_TOP", &_TOP}, {"_WIDTH", &_WIDTH},
                     {"_HEIGHT", &_HEIGHT}, {"size", &size}, {"Cols", &Cols}, {"Rows", &Rows},
                     {"Left", &Left}, {"Top", &Top}, {"Width", &Width}, {"Height", &Height}})
    if (IsProperty(name, f.name)) {
      *f.field = AsInt32(value);
      return true;
    }
  if (IsProperty(name, "POSITION")) POSITION = AsString(value);
  else if (IsProperty(name, "color")) color = platform::AsColor(value);
  else if (IsProperty(name, "Value")) Value = AsString(value);
  else if (IsProperty(name, "alt")) alt = AsString(value);
  else if (IsProperty(name, "src")) src = AsString(value);
  else return TPersistent::SetProperty(name, value);
  return true;
}

TAdvHtmlCtrlEventType AsEventType(const PropertyValue& value) {
  return static_cast<TAdvHtmlCtrlEventType>(
      platform::AsEnum(value, {"evtNone", "evtQueryString", "evtFormSumit"}));
}

TAdv_Html_Control::TAdv_Html_Control(platform::TComponent* owner) : TCustomControl(owner) {
  SetWidth(120);
  SetHeight(26);
  SetParentFont(true);
}

void TAdv_Html_Control::SetID(std::string value) {
  id_ = std::move(value);
  // Setting the ID while designing also clears a flag that was already True, not only leaves it
  // unchanged.
  isModified_ = !Designing();
}

std::string TAdv_Html_Control::RenderHtml() {
  RenderBase();
  std::string element = BuildElement();
  // The element is built before Visible is tested, so a hidden control still updates its render
  // fields.
  return Visible() ? element : std::string();
}

void TAdv_Html_Control::RenderBase() {
  platform::TControl* parent = Parent();
  if (parent == nullptr) return;
  // Only a class derived from TFrame counts, not an instance of TFrame itself.
  if (parent->Is<platform::TFrame>() && !parent->IsExactly<platform::TFrame>()) {
    ContainerLeft = parent->Left();
    ContainerTop = parent->Top();
  }
  // For example, ContainerLeft 10 and Left 25 give AbsoluteLeft 35.
  AbsoluteLeft = ContainerLeft + Left();
  AbsoluteTop = ContainerTop + Top();
  // For example, prefix "Page1" and Name "Edit1" give "Page1_Edit1"; an empty prefix gives
  // "Edit1".
  HtmlName = HtmlNamePrefix.empty() ? Name() : HtmlNamePrefix + "_" + Name();
}

std::string TAdv_Html_Control::StyleAttribute() {
  // Takes the size from Width() and Height(), not from the Style object's fields.
  return "style=\"LEFT: " + text::IntToStr(AbsoluteLeft) + "px; WIDTH: " +
         text::IntToStr(Width()) + "px; POSITION: absolute; TOP: " +
         text::IntToStr(AbsoluteTop) + "px; HEIGHT: " + text::IntToStr(Height()) + "px; " +
         FontToCssStyle(&PublishedFont()) + "\"";
}

bool TAdv_Html_Control::SetProperty(std::string_view name, const PropertyValue& value) {
  if (IsProperty(name, "Disabled")) SetDisabled(platform::AsBoolean(value));
  else if (IsProperty(name, "IsModified")) SetIsModified(platform::AsBoolean(value));
  else if (IsProperty(name, "ID")) SetID(AsString(value));
  else if (IsProperty(name, "EventType")) SetEventType(AsEventType(value));
  else return TCustomControl::SetProperty(name, value);
  return true;
}

platform::TPersistent* TAdv_Html_Control::SubObject(std::string_view name) {
  if (IsProperty(name, "Style")) return &style_;
  // Font resolves through PublishedFont, so a leaf that overrides it receives the loaded font
  // values in its inner control.
  if (IsProperty(name, "Font")) return &PublishedFont();
  return TCustomControl::SubObject(name);
}

}  // namespace html
